// The host field's reader of the client's messages.
#include "game_side_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return FuzzGameSide(field::Role::Host, data, size);
}
