#include "PortWiring.h"

namespace refhost::jack {

bool PortWiring::Sync(std::string& reason)
{
    std::lock_guard<std::mutex> guard(Lock);
    if (!Engine.SyncPorts(reason))
        return false;
    const int32_t ports = Engine.PortCount();
    if (ports == 0)
        return true;
    for (size_t i = 0; i < Targets.size(); ++i) {
        const int32_t wanted = int32_t(i % size_t(ports));
        // A target that another channel fed before the channel count changed lets go of it.
        for (int32_t k = 0; k < ports; ++k)
            if (k != wanted && Client.Connected(Engine.PortFullName(k), Targets[i]))
                Client.Disconnect(Engine.PortFullName(k), Targets[i]);
        if (!Client.Connect(Engine.PortFullName(wanted), Targets[i], reason))
            return false;
    }
    return true;
}

} // namespace refhost::jack
