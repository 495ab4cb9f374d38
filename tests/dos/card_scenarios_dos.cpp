// CARDSCN.EXE: the card scenarios on the card at 220h, as a DOS program.
#include "dos/real_mode.h"
#include "pc/face.h"
#include "tests/dos/card_scenarios_program.h"

extern "C" [[noreturn]] void dos_main() {
  card_scenarios::run(0x220);
  face::dos_terminate(0);
}
