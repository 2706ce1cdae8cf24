/*
 * Requests are logged before the refuse flags are looked at, so callsOf() returns refused ones as
 * well.
 */
#include "fakes/FakeShellTray.h"

bool FakeShellTray::add(const NotifyIconData& data) {
    calls.push_back({Request::Add, data});
    return !refuseAdd;
}

bool FakeShellTray::modify(const NotifyIconData& data) {
    calls.push_back({Request::Modify, data});
    return !refuseModify;
}

bool FakeShellTray::remove(const NotifyIconData& data) {
    calls.push_back({Request::Remove, data});
    return !refuseRemove;
}

std::vector<FakeShellTray::Call> FakeShellTray::callsOf(Request request) const {
    std::vector<Call> found;
    for (const Call& call : calls) {
        if (call.request == request) {
            found.push_back(call);
        }
    }
    return found;
}

void FakeShellTray::hostAppears(Host kind) {
    // Set before the signal, so that a directly connected slot asking host() already sees the new
    // kind.
    currentHost = kind;
    Q_EMIT hostAppeared();
}

void FakeShellTray::hostGoes() {
    currentHost = Host::None;
    Q_EMIT hostGone();
}
