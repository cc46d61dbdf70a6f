// velnari-protect: produces the stored form of a protected setting, and reads one back, with the
// program's fixed key.
//
//   velnari-protect encode TEXT    prints the Base64 text to put in the language data
//   velnari-protect decode VALUE   prints the text the program will read from VALUE
//
// The text is taken as its bytes (UTF-8 from a terminal); the program reads the same bytes back.
#include <iostream>
#include <string>
#include <string_view>

#include "support/TVBLOWFISH.h"

namespace {

constexpr std::string_view Usage =
    "usage: velnari-protect encode TEXT\n"
    "       velnari-protect decode VALUE\n"
    "\n"
    "encode  prints the stored form of TEXT: Base64 of Blowfish (mode 0, the program's key)\n"
    "        over TEXT padded to whole 8-byte blocks, the last byte holding the pad length.\n"
    "decode  prints the text the program reads from a stored VALUE.\n";

}  // namespace

int main(int argc, char** argv) {
  const std::string_view command = argc > 1 ? argv[1] : "";
  if (argc == 2 && (command == "--help" || command == "-h")) {
    std::cout << Usage;
    return 0;
  }
  if (argc != 3 || (command != "encode" && command != "decode")) {
    std::cerr << Usage;
    return 2;
  }
  try {
    if (command == "encode") {
      std::cout << velnari::EncodeProtectedValue(argv[2], velnari::ProtectedSettingKey) << '\n';
    } else {
      std::cout << velnari::DecodeProtectedValue(argv[2], velnari::ProtectedSettingKey) << '\n';
    }
  } catch (const std::exception& error) {
    std::cerr << "velnari-protect: " << error.what() << '\n';
    return 1;
  }
  return 0;
}
