// Shows the program's message boxes with QMessageBox.
#pragma once

// Installs the presenter; from then on ShowMessageBox opens a real box.
void InstallQtMessageBoxPresenter();
