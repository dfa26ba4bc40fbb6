// Prints the type Windows gives the drive of a root such as "D:\": the
// number GetDriveTypeA returns (3 a fixed disk, 4 a network drive, 5 a
// CD-ROM). Wine sees a drive type set in HKLM\Software\Wine\Drives only
// some seconds later; the tests and the release try ask this program until
// it answers the type they set (tests/wine/drive-type.sh).
//
//   drive_type.exe ROOT
#include <windows.h>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  std::printf("%u\n", GetDriveTypeA(argv[1]));
  return 0;
}
