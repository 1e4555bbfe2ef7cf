// The framework supplies the program's entry point, as the platform's does.
#include "framework/winapp.h"

int main(int argc, char** argv) { return fw::AfxWinMain(argc, argv); }
