#include "ExtractCommand.h"
#include "StandardDescriptors.h"

int main(int argc, char** argv) {
  if (!corvalen::OpenStandardDescriptors()) return 1;
  return corvalen::ExtractMain(argc, argv);
}
