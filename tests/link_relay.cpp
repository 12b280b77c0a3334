// A long link between two homes, at the joining home's router: every connection to one of
// the relay's ports goes on to the same port of the target address, each way after a delay
// with jitter, now and then a piece held as one lost and sent again. (The tests' kernel may
// have no netem; this is the same link in user space.) It runs until its input ends.
//   link_relay TARGET-ADDRESS DELAY-MS JITTER-MS LOST-SHARE RESEND-MS PORT...
#include <arpa/inet.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "delay_proxy.h"

int main(int argc, char** argv) {
    if (argc < 7) {
        std::fprintf(stderr, "usage: link_relay TARGET-ADDRESS DELAY-MS JITTER-MS LOST-SHARE RESEND-MS PORT...\n");
        return 2;
    }
    testing_support::DelayProxy::Ends ends;
    if (inet_pton(AF_INET, argv[1], &ends.target) != 1) return 2;
    testing_support::DelayProxy::Link link;
    link.delayMs = std::atoi(argv[2]);
    link.jitterMs = std::atoi(argv[3]);
    link.resentShare = std::atof(argv[4]);
    link.resendMs = std::atoi(argv[5]);
    std::vector<std::unique_ptr<testing_support::DelayProxy>> relays;
    for (int i = 6; i < argc; ++i) {
        const auto port = static_cast<uint16_t>(std::atoi(argv[i]));
        ends.listenOn = testing_support::LoopbackAddress(port);
        ends.listenOn.sin_addr.s_addr = htonl(INADDR_ANY);
        relays.push_back(std::make_unique<testing_support::DelayProxy>(port, link, ends));
    }
    std::printf("relaying\n");
    std::fflush(stdout);
    char byte;
    while (::read(STDIN_FILENO, &byte, 1) > 0) {
    }
    return 0;
}
