// Who sold the program: the values of HKEY_CLASSES_ROOT\Kalvex30.ResellerInfo that an installer
// writes, and the maker's own data where it wrote none. The About box and the Updates dialog
// read them.
#pragma once

#include <optional>
#include <string>

extern const char* const kResellerInfoKey;

// The maker's contact data and web server (the update list and the download page live there).
extern const char* const kMakerCompany;
extern const char* const kMakerAddress;
extern const char* const kMakerCity;
extern const char* const kMakerCountry;
extern const char* const kMakerTel;
extern const char* const kMakerFax;
extern const char* const kMakerEMail;
extern const char* const kMakerWebSite;

bool ResellerInfoExists();
// The named string value (UTF-8); nothing when the key or the value cannot be read. Values
// longer than 499 characters are cut there.
std::optional<std::string> ReadResellerInfo(const char* valueName);
