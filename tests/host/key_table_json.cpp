// Prints the PC's key table as JSON, for the check of the page's keys.js.
#include <cstdio>

#include "pc/keyboard/key_table.h"

int main() {
  std::printf("[");
  const char* separator = "";
  for (const pc::PcKey& key : pc::pc_keys()) {
    std::printf("%s\n  {\"code\": \"%.*s\", \"scan\": %d, \"ascii\": %d}", separator,
                static_cast<int>(key.code.size()), key.code.data(), key.scan_code, key.ascii);
    separator = ",";
  }
  std::printf("\n]\n");
  return 0;
}
