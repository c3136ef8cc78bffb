/*
 * Builds a small certificate hierarchy on disk by running the openssl command line, then uses the
 * same folder to issue CRLs, OCSP responses and time-stamp replies. The building constructor lays
 * down the configuration and the authorities' database files before it issues anything, since the
 * openssl calls read them; the adopting one merely recomputes the file paths. The methods that
 * revoke or answer hold a file lock on the folder, which other processes may share, while their
 * own input and output files go to a scratch folder of the object. The responder process serves
 * the intermediate's index over HTTP and learns its port from the tool's output.
 */
#include "engine/signing/test_pki.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>

#include "support/run_tool.h"
#include "support/temp_dir.h"

namespace vantle::pdfengine::testing {

namespace fs = std::filesystem;
using vantle::testing::RunTool;

namespace {

// ConfigText fills in the @...@ marks, while $dir is expanded by openssl itself. Issue picks a
// *_ca section with -name and a v3_* section with -extensions, so a section renamed here must be
// renamed in IssueAll too. As copy_extensions is none, a certificate's extensions come from the
// chosen v3_* section and not from its request.
const char* kConfig = R"([ req ]
distinguished_name = dn
[ dn ]
[ root_ca ]
dir = @DIR@/root
database = $dir/index.txt
new_certs_dir = $dir
serial = $dir/serial
crlnumber = $dir/crlnumber
default_md = sha256
policy = policy_any
unique_subject = no
copy_extensions = none
default_crl_days = 30
[ inter_ca ]
dir = @DIR@/inter
database = $dir/index.txt
new_certs_dir = $dir
serial = $dir/serial
crlnumber = $dir/crlnumber
default_md = sha256
policy = policy_any
unique_subject = no
copy_extensions = none
default_crl_days = 30
[ rogue_ca ]
dir = @DIR@/rogue
database = $dir/index.txt
new_certs_dir = $dir
serial = $dir/serial
crlnumber = $dir/crlnumber
default_md = sha256
policy = policy_any
unique_subject = no
copy_extensions = none
default_crl_days = 30
[ policy_any ]
commonName = supplied
organizationName = optional
[ v3_root ]
basicConstraints = critical,CA:true
keyUsage = critical,keyCertSign,cRLSign
subjectKeyIdentifier = hash
[ v3_inter ]
basicConstraints = critical,CA:true
keyUsage = critical,keyCertSign,cRLSign
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid
crlDistributionPoints = URI:@CRL@root.crl
[ v3_signer ]
basicConstraints = CA:false
keyUsage = critical,digitalSignature,nonRepudiation
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid
authorityInfoAccess = OCSP;URI:@OCSP@,OCSP;URI:ldap://127.0.0.1/cn=ocsp,caIssuers;URI:@CRL@inter.pem
crlDistributionPoints = URI:@CRL@inter.crl
[ v3_plain ]
basicConstraints = CA:false
keyUsage = critical,digitalSignature,nonRepudiation
[ v3_tls ]
basicConstraints = CA:false
keyUsage = critical,digitalSignature,keyEncipherment
extendedKeyUsage = serverAuth
[ v3_docsign ]
basicConstraints = CA:false
keyUsage = critical,nonRepudiation
extendedKeyUsage = 1.3.6.1.5.5.7.3.36
[ v3_tsa ]
basicConstraints = CA:false
keyUsage = critical,digitalSignature,nonRepudiation
extendedKeyUsage = critical,timeStamping
authorityInfoAccess = OCSP;URI:@OCSP@
crlDistributionPoints = URI:@CRL@inter.crl
[ v3_ocsp ]
basicConstraints = CA:false
keyUsage = critical,digitalSignature
extendedKeyUsage = OCSPSigning
[ v3_ocsp_noeku ]
basicConstraints = CA:false
keyUsage = critical,digitalSignature
[ tsa ]
default_tsa = tsa_config
[ tsa_config ]
dir = @DIR@
serial = $dir/tsaserial
crypto_device = builtin
signer_digest = sha256
default_policy = 1.2.3.4.1
digests = sha256, sha1
accuracy = secs:1
ordering = yes
tsa_name = no
ess_cert_id_chain = no
ess_cert_id_alg = sha256
)";

// Serialises the steps that change the files of a PKI that several test processes share (CRL numbers, the
// authority's serial).
class DirLock {
public:
    // An flock lock belongs to the opened file, so a second DirLock on the same folder blocks even
    // within one process. A method that holds one must therefore not call another that takes one,
    // or it waits for itself. O_CLOEXEC keeps the openssl children from inheriting the descriptor
    // and with it the lock.
    explicit DirLock(const fs::path& dir)
        : fd_(::open((dir / "lock").c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0600)) {
        // Waits until the present holder lets go. The kernel drops the lock when its holder's
        // process ends, so a test that crashed leaves the file behind but not the lock.
        if (fd_ >= 0) ::flock(fd_, LOCK_EX);
    }
    ~DirLock() {
        // Closing the descriptor also releases the lock, so no separate unlock is needed.
        if (fd_ >= 0) ::close(fd_);
    }
    // A copy would close the same descriptor a second time and give the lock up while the other
    // object still counts on it.
    DirLock(const DirLock&) = delete;
    DirLock& operator=(const DirLock&) = delete;

private:
    int fd_;
};

// The search goes on behind the inserted text, so a replacement that contains the searched text is
// not replaced again. With "@DIR@" found at 6 and a replacement of 10 characters, the next search
// starts at 16. The searched text must not be empty: it would be found again at every step.
void Replace(std::string& text, const std::string& from, const std::string& to) {
    for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

}  // namespace

// A failed run is recorded but does not stop the test, so callers go on and may then read a file
// that was not written. The arguments must not be empty, as the failure message names the first
// one.
std::string OpenSsl(const std::vector<std::string>& arguments, const std::string& fakeTime) {
    std::vector<std::string> all;
    // With "-10d" the command becomes faketime -f -10d openssl ..., and the tool sees a clock ten
    // days back.
    if (!fakeTime.empty()) all = {"faketime", "-f", fakeTime};
    all.push_back("openssl");
    all.insert(all.end(), arguments.begin(), arguments.end());
    auto result = RunTool(all);
    EXPECT_EQ(result.exitCode, 0) << arguments[0] << ": " << result.output;
    return result.output;
}

PdfBytes ReadBytes(const fs::path& path) {
    return StringToBytes(vantle::testing::ReadFile(path));
}

void WriteBytes(const fs::path& path, const PdfBytes& bytes) {
    vantle::testing::WriteFile(path, BytesToString(bytes));
}

std::string TestPki::ConfigText(const fs::path& dir, const std::string& ocspUrl, const std::string& crlBase) {
    std::string config = kConfig;
    Replace(config, "@DIR@", dir.string());
    Replace(config, "@OCSP@", ocspUrl);
    Replace(config, "@CRL@", crlBase);
    return config;
}

// IssueAll runs here as well, but with adopt_ set Issue stops after working out the paths. The
// names match because both constructors count through the same calls in the same order from e1 to
// e12.
TestPki::TestPki(Adopt, fs::path dir, std::string ocspUrl, std::string crlBase)
    : adopt_(true),
      dir_(std::move(dir)),
      scratch_(std::make_shared<vantle::testing::TempDir>()),
      ocspUrl_(std::move(ocspUrl)),
      crlBase_(std::move(crlBase)) {
    IssueAll();
}

TestPki::TestPki(fs::path dir, std::string ocspUrl, std::string crlBase)
    : dir_(std::move(dir)),
      scratch_(std::make_shared<vantle::testing::TempDir>()),
      ocspUrl_(std::move(ocspUrl)),
      crlBase_(std::move(crlBase)) {
    // Has to be written before IssueAll, as both the request and the signing step read it.
    vantle::testing::WriteFile(Config(), ConfigText(dir_, ocspUrl_, crlBase_));
    for (const char* ca : {"root", "inter", "rogue"}) {
        fs::create_directories(dir_ / ca);
        // openssl ca wants its database file to exist already; an empty one means that nothing has
        // been issued.
        vantle::testing::WriteFile(dir_ / ca / "index.txt", "");
        // Serial numbers are hexadecimal, and each authority counts its own: under root_ca the
        // root takes 1000 and the intermediate 1001.
        vantle::testing::WriteFile(dir_ / ca / "serial", "1000\n");
        vantle::testing::WriteFile(dir_ / ca / "crlnumber", "1000\n");
    }
    // Counted up by openssl ts with each reply, which is why TimestampReply needs the lock as
    // well.
    vantle::testing::WriteFile(dir_ / "tsaserial", "01\n");
    IssueAll();
}

// The counter also numbers the entities, so after construction it stands at 12 and the first CRL
// uses crl.der13 and crl.pem14. The number lands behind the extension, which does no harm because
// the formats are given to openssl as options.
fs::path TestPki::Scratch(const std::string& name) {
    return scratch_->Path() / (name + std::to_string(++counter_));
}

// An issuer has to come before what it signs: Root, then Intermediate, then the leaves, and
// RogueRoot before RogueTsa. The order also fixes the file names, so a folder made with one order
// cannot be adopted by code with another.
void TestPki::IssueAll() {
    Issue(Root, "Folvary Test Root", "root_ca", "v3_root");
    Issue(Intermediate, "Folvary Test Intermediate", "root_ca", "v3_inter");
    Issue(RsaSigner, "Rita RSA Signer", "inter_ca", "v3_signer");
    Issue(EcSigner, "Ellen EC Signer", "inter_ca", "v3_signer", true);
    Issue(Plain, "Paul Plain Signer", "inter_ca", "v3_plain", true);
    Issue(Tsa, "Folvary Test TSA", "inter_ca", "v3_tsa", true);
    Issue(OcspResponder, "Folvary OCSP Responder", "inter_ca", "v3_ocsp", true);
    Issue(OcspNoEku, "Folvary OCSP Without Usage", "inter_ca", "v3_ocsp_noeku", true);
    Issue(RogueRoot, "Self-made Root", "rogue_ca", "v3_root", true);
    Issue(RogueTsa, "Self-made TSA", "rogue_ca", "v3_tsa", true);
    Issue(TlsServer, "Tess TLS Server", "inter_ca", "v3_tls", true);
    Issue(DocumentSigner, "Dora Document Signer", "inter_ca", "v3_docsign", true);
}

// Makes a key, a request for it and a certificate signed by the chosen authority. The paths are
// set first, because later calls find their issuer through them.
void TestPki::Issue(Entity& entity, const std::string& subject, const std::string& ca,
                    const std::string& extensions, bool ec) {
    const std::string name = "e" + std::to_string(++counter_);
    entity.Key = dir_ / (name + ".key");
    entity.Certificate = dir_ / (name + ".pem");
    // The files exist already and other processes may be using them, so adopting must not write
    // any.
    if (adopt_) return;
    if (ec)
        OpenSsl({"genpkey", "-algorithm", "EC", "-pkeyopt", "ec_paramgen_curve:P-256", "-out",
                 entity.Key.string()});
    else
        OpenSsl({"genpkey", "-algorithm", "RSA", "-pkeyopt", "rsa_keygen_bits:2048", "-out",
                 entity.Key.string()});
    const auto csr = dir_ / (name + ".csr");
    // In -subj a "/" starts a new name part and a "+" joins two, so a subject passed to Issue
    // should contain neither.
    OpenSsl({"req", "-new", "-config", Config().string(), "-key", entity.Key.string(), "-subj",
             "/CN=" + subject, "-out", csr.string()});
    // Without -batch the tool would ask for confirmation and wait. The fixed validity from 2020 to
    // the end of 2049 also covers runs under faketime that are shifted by some days.
    std::vector<std::string> arguments{"ca",
                                       "-batch",
                                       "-config",
                                       Config().string(),
                                       "-name",
                                       ca,
                                       "-extensions",
                                       extensions,
                                       "-startdate",
                                       "20200101000000Z",
                                       "-enddate",
                                       "20491231000000Z",
                                       "-notext",
                                       "-in",
                                       csr.string(),
                                       "-out",
                                       entity.Certificate.string()};
    // The extension section tells a root apart, not the authority: rogue_ca signs both its own
    // root and RogueTsa.
    const bool selfSigned = extensions == "v3_root";
    // For RogueTsa this gives RogueRoot, for the intermediate Root, and for the inter_ca leaves
    // Intermediate. A self-signed root also ends up with an issuer here, but the branch below does
    // not use it.
    const Entity& issuer = ca == "inter_ca"                  ? Intermediate
                           : ca == "rogue_ca" && !selfSigned ? RogueRoot
                                                             : Root;
    if (selfSigned) {
        // A root is signed with its own key and has no issuer certificate yet, so -cert is left
        // out.
        arguments.insert(arguments.end(), {"-selfsign", "-keyfile", entity.Key.string()});
    } else {
        arguments.insert(arguments.end(),
                         {"-cert", issuer.Certificate.string(), "-keyfile", issuer.Key.string()});
    }
    OpenSsl(arguments);
}

PdfCertificate TestPki::Load(const Entity& entity, bool withKey) const {
    return PdfCertificate::FromPem(vantle::testing::ReadFile(entity.Certificate),
                                   withKey ? vantle::testing::ReadFile(entity.Key) : std::string());
}

// Marks the certificate in the intermediate's index.txt, from which IntermediateCrl and
// OcspResponse take their answers, so revoke before asking them. openssl refuses to revoke the
// same certificate twice, which fails the test. In a shared folder the revocation stays for the
// other processes too.
void TestPki::Revoke(const Entity& entity) {
    DirLock lock(dir_);
    OpenSsl({"ca", "-config", Config().string(), "-name", "inter_ca", "-cert",
             Intermediate.Certificate.string(), "-keyfile", Intermediate.Key.string(), "-revoke",
             entity.Certificate.string()});
}

// openssl ca writes the list as PEM, and a second run turns it into DER. Each call uses up a CRL
// number, hence the lock.
PdfBytes TestPki::IntermediateCrl(const std::string& fakeTime) {
    DirLock lock(dir_);
    const auto out = Scratch("crl.der");
    const auto pem = Scratch("crl.pem");
    std::vector<std::string> arguments{"ca",
                                       "-config",
                                       Config().string(),
                                       "-name",
                                       "inter_ca",
                                       "-cert",
                                       Intermediate.Certificate.string(),
                                       "-keyfile",
                                       Intermediate.Key.string(),
                                       "-gencrl",
                                       "-out",
                                       pem.string()};
    // Replaces the 30 days of the configuration. At "-10d" those would leave the list valid for
    // another 20 days; with one hour it has long run out by the real clock.
    if (!fakeTime.empty()) arguments.insert(arguments.end(), {"-crlhours", "1"});
    OpenSsl(arguments, fakeTime);
    OpenSsl({"crl", "-in", pem.string(), "-outform", "DER", "-out", out.string()});
    return ReadBytes(out);
}

// Revoke works on the intermediate's database, so nothing in this class adds an entry to this
// list.
PdfBytes TestPki::RootCrl() {
    DirLock lock(dir_);
    const auto out = Scratch("crl.der");
    const auto pem = Scratch("crl.pem");
    OpenSsl({"ca", "-config", Config().string(), "-name", "root_ca", "-cert", Root.Certificate.string(),
             "-keyfile", Root.Key.string(), "-gencrl", "-out", pem.string()});
    OpenSsl({"crl", "-in", pem.string(), "-outform", "DER", "-out", out.string()});
    return ReadBytes(out);
}

// Works from files, without a responder process: the tool looks the request up in index.txt and
// signs the answer, whose next update is a day later.
PdfBytes TestPki::OcspResponse(const PdfBytes& request, const Entity& responder) {
    DirLock lock(dir_);
    const auto in = Scratch("ocspreq.der");
    const auto out = Scratch("ocspresp.der");
    WriteBytes(in, request);
    OpenSsl({"ocsp", "-index", (dir_ / "inter" / "index.txt").string(), "-CA",
             Intermediate.Certificate.string(), "-rsigner", responder.Certificate.string(), "-rkey",
             responder.Key.string(), "-reqin", in.string(), "-respout", out.string(), "-ndays", "1"});
    return ReadBytes(out);
}

PdfBytes TestPki::TimestampReply(const PdfBytes& query, const Entity& authority,
                                 const std::string& fakeTime) {
    DirLock lock(dir_);
    const auto in = Scratch("tsq.der");
    const auto out = Scratch("tsr.der");
    WriteBytes(in, query);
    // Compares addresses, not contents: the RogueTsa member itself must be passed, since a copy of
    // it would get the intermediate as its chain.
    const Entity& chain = &authority == &RogueTsa ? RogueRoot : Intermediate;
    OpenSsl({"ts", "-reply", "-config", Config().string(), "-section", "tsa_config", "-queryfile",
             in.string(), "-signer", authority.Certificate.string(), "-inkey", authority.Key.string(),
             "-chain", chain.Certificate.string(), "-out", out.string()},
            fakeTime);
    return ReadBytes(out);
}

OcspResponderProcess::OcspResponderProcess(const TestPki& pki, const Options& options)
    : scratch_(std::make_shared<vantle::testing::TempDir>()) {
    const TestPki::Entity& responder = options.Responder ? *options.Responder : pki.Intermediate;
    ProcessOptions start;
    if (!options.FakeTime.empty()) start.arguments = {"faketime", "-f", options.FakeTime};
    const fs::path index = options.Index.empty() ? pki.Dir() / "inter" / "index.txt" : options.Index;
    start.arguments.insert(
        start.arguments.end(),
        {"openssl", "ocsp", "-index", index.string(), "-CA", pki.Intermediate.Certificate.string(),
         "-rsigner", responder.Certificate.string(), "-rkey", responder.Key.string(), "-port",
         std::to_string(options.Port), "-ndays", "1"});
    // It says where it listens ("ACCEPT [::]:<port> PID=<pid>", on its output) once it does. Under load it has
    // been seen to end at once without a word, so a start that ends so is tried again.
    std::string said;
    // Up to three attempts; a port above 0 ends the loop.
    for (int attempt = 0; attempt < 3 && port_ == 0; ++attempt) {
        // emplace would discard the old process and its id, which StopResponder needs to find the
        // child left under faketime.
        if (process_) StopResponder();
        process_.emplace(ChildProcess::Start(start, ChildProcess::Pipes{false, true, true}));
        said.clear();
        char buffer[512];
        std::size_t accept = std::string::npos;
        // A read may end in the middle of the line, say after "ACCEPT [::]:40", so the loop goes
        // on until the line's end has come and the port is complete.
        while ((accept = said.find("ACCEPT ")) == std::string::npos ||
               said.find('\n', accept) == std::string::npos) {
            pollfd waiting{process_->OutputDescriptor(), POLLIN, 0};
            // The 30 seconds count from the last output, not from the start of the attempt.
            if (::poll(&waiting, 1, 30000) <= 0) break;
            const ssize_t got = ::read(process_->OutputDescriptor(), buffer, sizeof buffer);
            if (got <= 0) break;
            said.append(buffer, static_cast<std::size_t>(got));
        }
        // In "ACCEPT [::]:40123 PID=77" the search runs back from " PID=" to the nearest colon,
        // passing over those in the brackets, and atoi reads 40123 up to the blank. When a part is
        // missing, npos is handed on and port_ stays 0.
        const std::size_t colon = accept == std::string::npos ? accept : said.find(" PID=", accept);
        const std::size_t portAt = colon == std::string::npos ? colon : said.rfind(':', colon);
        if (portAt != std::string::npos) port_ = std::atoi(said.c_str() + portAt + 1);
        if (port_ == 0) {
            // What it said on its error output, for the failure below.
            pollfd waiting{process_->ErrorDescriptor(), POLLIN, 0};
            // Collects until the error output closes or is silent for a second.
            while (::poll(&waiting, 1, 1000) > 0) {
                const ssize_t got = ::read(process_->ErrorDescriptor(), buffer, sizeof buffer);
                if (got <= 0) break;
                said.append(buffer, static_cast<std::size_t>(got));
            }
        }
    }
    EXPECT_GT(port_, 0) << "the responder did not start: " << said;
}

void OcspResponderProcess::StopResponder() {
    // faketime runs openssl as a child of its own: killing faketime alone would leave the responder listening
    // long after the test.
    if (process_ && process_->Pid() > 0) {
        // The children are found by their parent's id, so this must run while faketime is alive;
        // once it has ended they belong to another parent. Without faketime there is usually no
        // child, and pkill's result is not looked at.
        ProcessOptions children;
        children.arguments = {"pkill", "-KILL", "-P", std::to_string(process_->Pid())};
        RunProcess(children);
    }
}

OcspResponderProcess::~OcspResponderProcess() {
    // Runs before the members are destroyed, while process_ still knows its id.
    StopResponder();
}

std::string OcspResponderProcess::Url() const {
    return "http://127.0.0.1:" + std::to_string(port_) + "/";
}

// The two file names are fixed, so calls on one object must not overlap.
PdfBytes OcspResponderProcess::Ask(const PdfBytes& request) const {
    const fs::path in = scratch_->Path() / "request.der";
    const fs::path out = scratch_->Path() / "response.der";
    WriteBytes(in, request);
    std::error_code ignored;
    // Otherwise a fetch that writes nothing would hand back the previous answer; this way it gives
    // empty bytes.
    fs::remove(out, ignored);
    // The client only fetches: the answer is judged by the code under test.
    OpenSsl({"ocsp", "-reqin", in.string(), "-url", Url(), "-respout", out.string(), "-noverify"});
    return fs::exists(out) ? ReadBytes(out) : PdfBytes{};
}

}  // namespace vantle::pdfengine::testing
