// M3DView: the relief viewer, started by the chart program's 3D button.
int ViewerMain();

int main() { return ViewerMain(); }
