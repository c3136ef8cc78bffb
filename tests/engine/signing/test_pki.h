// A test PKI made with the openssl command-line tool at test time: a root, an intermediate, RSA and P-256
// signers whose certificates name an OCSP responder and CRL distribution points on loopback addresses, a
// time-stamping authority, a web server, a document-signing certificate, delegated OCSP responders (with
// and without the OCSP-signing key usage) and an authority of its own that no trusted root vouches for. Also
// runs the tool as OCSP responder, CRL issuer and time-stamping authority.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/process.h"
#include "engine/signing/pdf_certificate.h"
#include "engine/writing/pdf_object.h"
#include "support/temp_dir.h"

namespace vantle::pdfengine::testing {

class TestPki {
public:
    // ocspUrl: the responder named by the leaf certificates; crlBase: the folder address of "inter.crl" and
    // "root.crl" (ending in "/").
    TestPki(std::filesystem::path dir, std::string ocspUrl, std::string crlBase);
    // The PKI made earlier in dir by the constructor above (with the same addresses), taken as it is.
    struct Adopt {};
    TestPki(Adopt, std::filesystem::path dir, std::string ocspUrl, std::string crlBase);
    // The configuration text for the addresses; a PKI made from another text is another PKI.
    static std::string ConfigText(const std::filesystem::path& dir, const std::string& ocspUrl,
                                  const std::string& crlBase);

    struct Entity {
        std::filesystem::path Certificate, Key;
    };
    Entity Root, Intermediate, RsaSigner, EcSigner, Tsa, OcspResponder, OcspNoEku, RogueRoot, RogueTsa;
    // An intermediate-issued signer without revocation addresses.
    Entity Plain;
    // Intermediate-issued certificates for other uses: a web server's (server authentication), and one
    // meant only for document signing.
    Entity TlsServer, DocumentSigner;

    const std::filesystem::path& Dir() const { return dir_; }
    const std::string& OcspUrl() const { return ocspUrl_; }
    PdfCertificate Load(const Entity& entity, bool withKey = true) const;

    // Revokes a certificate issued by the intermediate (openssl ca -revoke).
    void Revoke(const Entity& entity);
    // A fresh CRL of the intermediate or the root (openssl ca -gencrl), DER. With fakeTime (a faketime text
    // such as "-10d") the intermediate's is made at that time with its next update an hour later.
    PdfBytes IntermediateCrl(const std::string& fakeTime = {});
    PdfBytes RootCrl();
    // An OCSP response of the intermediate's database for a DER request, signed by the responder entity
    // (the intermediate itself, or a delegated responder).
    PdfBytes OcspResponse(const PdfBytes& request, const Entity& responder);
    // The time-stamping authority's reply to a DER TimeStampReq; fakeTime, when not empty, runs the tool
    // under faketime with that time text (such as "-2d").
    PdfBytes TimestampReply(const PdfBytes& query, const Entity& authority, const std::string& fakeTime = {});
    // The configuration file and section that openssl ca needs for the intermediate.
    std::filesystem::path Config() const { return dir_ / "ca.cnf"; }

private:
    void IssueAll();
    void Issue(Entity& entity, const std::string& subject, const std::string& ca,
               const std::string& extensions, bool ec = false);
    // A fresh file name in this process's own scratch folder.
    std::filesystem::path Scratch(const std::string& name);
    bool adopt_ = false;
    std::filesystem::path dir_;
    std::shared_ptr<vantle::testing::TempDir> scratch_;
    std::string ocspUrl_, crlBase_;
    int counter_ = 0;
};

// "openssl ocsp" answering over HTTP on a loopback port for the intermediate's database (or another index
// file), its answers signed by the responder entity (the intermediate when none), under faketime when a time
// is given; listening once constructed, killed when destroyed.
class OcspResponderProcess {
public:
    struct Options {
        const TestPki::Entity* Responder = nullptr;
        std::string FakeTime;
        std::filesystem::path Index;
        int Port = 0;  // 0: one the system picks
    };
    OcspResponderProcess(const TestPki& pki, const Options& options);
    ~OcspResponderProcess();
    int Port() const { return port_; }
    std::string Url() const;
    // The responder's answer to a DER request, fetched by "openssl ocsp -url" as the client.
    PdfBytes Ask(const PdfBytes& request) const;

private:
    void StopResponder();

    std::optional<ChildProcess> process_;
    std::shared_ptr<vantle::testing::TempDir> scratch_;
    int port_ = 0;
};

// Runs openssl with the arguments (under faketime when a time is given) and fails the test unless it
// succeeds.
std::string OpenSsl(const std::vector<std::string>& arguments, const std::string& fakeTime = {});
PdfBytes ReadBytes(const std::filesystem::path& path);
void WriteBytes(const std::filesystem::path& path, const PdfBytes& bytes);

}  // namespace vantle::pdfengine::testing
