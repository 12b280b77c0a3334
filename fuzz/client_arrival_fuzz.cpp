// The client field's reader of the host's messages: saucer positions, powerup drops,
// the end and the ship messages.
#include "game_side_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return FuzzGameSide(field::Role::Client, data, size);
}
