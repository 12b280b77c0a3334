// The calls that ask the home router, through libminiupnpc (UPnP IGD) and libnatpmp. Each
// blocks for up to a few seconds, so they run on a thread of their own (HomeRouter), one at a
// time; an object is used by one thread at a time. What they hand back is the router's word
// unchecked: the forwarding machine checks it.
#pragma once

#include <memory>

#include "lobby/port_forwarding.h"

namespace app {

class RouterCalls {
public:
    RouterCalls();
    ~RouterCalls();
    RouterCalls(const RouterCalls&) = delete;
    RouterCalls& operator=(const RouterCalls&) = delete;

    lobby::RouterAnswer answer(const lobby::RouterRequest& request);

private:
    struct Library;
    std::unique_ptr<Library> library_;
};

}  // namespace app
