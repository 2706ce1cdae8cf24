/*
 * Finds host names through the C library: serviceTargets() queries SRV records and parses the raw
 * DNS answer, and reverseNames() resolves a name to addresses and looks each address up again.
 * Both keep the order of the answer, drop repeated names and skip an entry that fails instead of
 * giving up the whole list.
 */
#include "directory/ServerResolver.h"

#include <arpa/nameser.h>
#include <netdb.h>
#include <netinet/in.h>
#include <resolv.h>
#include <sys/socket.h>

#include <array>
#include <memory>

namespace {

QString withoutTrailingDot(QString name) {
    if (name.endsWith(u'.')) {
        name.chop(1);
    }
    return name;
}

}  // namespace

QStringList SystemServerResolver::serviceTargets(const QString& name) {
    QStringList targets;
    // A resolver state of its own keeps this call off the library's shared one. It must be zeroed
    // before res_ninit.
    struct __res_state state = {};
    if (res_ninit(&state) != 0) {
        return targets;
    }
    std::array<unsigned char, 8192> answer{};
    const QByteArray query = name.toUtf8();
    const int length = res_nquery(&state, query.constData(), ns_c_in, ns_t_srv, answer.data(),
                                  static_cast<int>(answer.size()));
    res_nclose(&state);
    ns_msg message;
    if (length <= 0 || ns_initparse(answer.data(), length, &message) != 0) {
        return targets;
    }
    for (int i = 0; i < ns_msg_count(message, ns_s_an); ++i) {
        ns_rr record;
        // An answer may hold other record types too, such as a CNAME. SRV data is six bytes of
        // fixed fields and then a name of at least one byte, hence 7.
        if (ns_parserr(&message, ns_s_an, i, &record) != 0 || ns_rr_type(record) != ns_t_srv ||
            ns_rr_rdlen(record) < 7) {
            continue;
        }
        // The name may be compressed with pointers to earlier parts of the message, so dn_expand
        // needs the bounds of the whole message.
        std::array<char, NS_MAXDNAME> target{};
        // Priority, weight and port come before the target's name.
        if (dn_expand(ns_msg_base(message), ns_msg_end(message), ns_rr_rdata(record) + 6,
                      target.data(), static_cast<int>(target.size())) < 0) {
            continue;
        }
        const QString host = withoutTrailingDot(QString::fromUtf8(target.data()));
        if (!host.isEmpty() && !targets.contains(host)) {
            targets.append(host);
        }
    }
    return targets;
}

QStringList SystemServerResolver::reverseNames(const QString& name) {
    QStringList names;
    addrinfo hints = {};
    hints.ai_family = AF_UNSPEC;
    // Without a socket type getaddrinfo lists each address several times, once per type, and each
    // would cost another reverse lookup.
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(name.toUtf8().constData(), nullptr, &hints, &found) != 0) {
        return names;
    }
    const std::unique_ptr<addrinfo, decltype(&freeaddrinfo)> addresses(found, freeaddrinfo);
    for (const addrinfo* address = found; address != nullptr; address = address->ai_next) {
        std::array<char, NI_MAXHOST> host{};
        // NI_NAMEREQD makes an address without a name fail here; otherwise its numeric form would
        // be taken for a host name.
        if (getnameinfo(address->ai_addr, address->ai_addrlen, host.data(),
                        static_cast<socklen_t>(host.size()), nullptr, 0, NI_NAMEREQD) != 0) {
            continue;
        }
        const QString hostName = withoutTrailingDot(QString::fromUtf8(host.data()));
        if (!hostName.isEmpty() && !names.contains(hostName)) {
            names.append(hostName);
        }
    }
    return names;
}
