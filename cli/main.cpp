#include "ExtractCommand.h"

int main(int argc, char** argv) { return corvalen::ExtractMain(argc, argv); }
