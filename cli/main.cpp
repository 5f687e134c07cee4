#include "ExtractCommand.h"
#include "ProcessStart.h"

int main(int argc, char** argv) {
  if (!corvalen::PrepareProcess()) return 1;
  return corvalen::ExtractMain(argc, argv);
}
