// The current user's personal certificates on Linux: the NSS database "sql:$HOME/.pki/nssdb" that desktop
// programs share. It is opened read-only without its module database (no PKCS #11 module loads, nothing is
// created); its user certificates (those with a private key) are read in its order, each key exported in
// memory only and handed to OpenSSL, and the database is shut down again. Nothing prompts: a database whose
// keys are protected by a password gives none, and a missing one is no store. Browser profiles and smart
// cards are not read.
#pragma once

#include <filesystem>
#include <vector>

#include "engine/signing/pdf_certificate.h"

namespace vantle::pdfvantle {

class PersonalCertificateStore {
public:
    // $HOME/.pki/nssdb.
    static std::filesystem::path DefaultFolder();

    // The user certificates of the database in the folder, each with its private key, in the database's
    // order; certificates whose key cannot be had are left out. Empty when there is no database, when it
    // cannot be opened or when its keys need a password.
    static std::vector<pdfengine::PdfCertificate> Read(const std::filesystem::path& folder);
};

}  // namespace vantle::pdfvantle
