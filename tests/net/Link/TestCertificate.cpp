/*
 * Makes a short-lived self-signed certificate and its key in memory and returns both as PEM text,
 * so tests need no files. The certificate names itself as issuer, so a client can trust it by
 * loading it as an authority.
 */
#include "TestCertificate.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>
#include <stdexcept>

namespace fernlow::testing {

namespace {

// The pointer still belongs to the BIO, so the bytes are copied out before the BIO is freed.
std::string drain(BIO* bio) {
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio, &data);
    return std::string(data, static_cast<std::size_t>(size));
}

} // namespace

TestCertificate TestCertificate::make(const std::string& dnsName) {
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(EVP_EC_gen("P-256"), EVP_PKEY_free);
    std::unique_ptr<X509, decltype(&X509_free)> cert(X509_new(), X509_free);
    if (!key || !cert) throw std::runtime_error("no test key");
    // Versions count from zero, so 2 means X.509 v3, which the extensions below require.
    X509_set_version(cert.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), 1);
    // Valid from a minute ago, which allows for small clock differences, until an hour from now.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -60);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 3600);
    X509_set_pubkey(cert.get(), key.get());
    X509_NAME* name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(dnsName.c_str()), -1,
                               -1, 0);
    X509_set_issuer_name(cert.get(), name);
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, cert.get(), cert.get(), nullptr, nullptr, 0);
    // The first entry is the name that clients compare with the host; the second marks the
    // certificate as an authority.
    for (auto [nid, value] : {std::pair{NID_subject_alt_name, "DNS:" + dnsName},
                              std::pair{NID_basic_constraints, std::string("critical,CA:TRUE")}}) {
        X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value.c_str());
        if (!extension) throw std::runtime_error("no test extension");
        X509_add_ext(cert.get(), extension, -1);
        // X509_add_ext stores a copy, so this one has to be freed here.
        X509_EXTENSION_free(extension);
    }
    // The signature covers all the fields above, so signing comes after the last change.
    if (!X509_sign(cert.get(), key.get(), EVP_sha256())) throw std::runtime_error("test certificate not signed");

    TestCertificate made;
    std::unique_ptr<BIO, decltype(&BIO_free)> certBio(BIO_new(BIO_s_mem()), BIO_free);
    std::unique_ptr<BIO, decltype(&BIO_free)> keyBio(BIO_new(BIO_s_mem()), BIO_free);
    PEM_write_bio_X509(certBio.get(), cert.get());
    PEM_write_bio_PrivateKey(keyBio.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr);
    made.certificate = drain(certBio.get());
    made.key = drain(keyBio.get());
    return made;
}

} // namespace fernlow::testing
