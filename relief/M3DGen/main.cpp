// M3DGen: the relief generator, started by the chart program.
int GeneratorMain();

int main() { return GeneratorMain(); }
