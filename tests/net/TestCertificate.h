#pragma once

#include <string>

namespace fernlow::testing {

// A self-signed certificate and its key in PEM, made when asked, for a loopback TLS server: it names the given DNS
// name and, unless told not to, 127.0.0.1.
struct TestCertificate {
    std::string certificate;
    std::string key;

    static TestCertificate make(const std::string& dnsName, bool namesLoopbackAddress = true);
};

} // namespace fernlow::testing
