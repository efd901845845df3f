#pragma once

#include <string>

namespace fernlow::testing {

// A self-signed certificate and its key in PEM, made when asked, for a loopback TLS server.
struct TestCertificate {
    std::string certificate;
    std::string key;

    // The certificate names only the given DNS name (subject and alternative name).
    static TestCertificate make(const std::string& dnsName);
};

} // namespace fernlow::testing
