// The reseller's registry values and the maker's defaults.
#include "app/ResellerInfo.h"

#include "platform/registry/Registry.h"

const char* const kResellerInfoKey = "Kalvex30.ResellerInfo";

const char* const kMakerCompany = "Velquor";
const char* const kMakerAddress = "Via dei Modelli 30";
const char* const kMakerCity = "I-00100 Roma";
const char* const kMakerCountry = "Italy";
const char* const kMakerTel = "+39 06 0000 0000";
const char* const kMakerFax = "+39 06 0000 0001";
const char* const kMakerEMail = "info@velquor.com";
const char* const kMakerWebSite = "http://www.velquor.com";

namespace {
constexpr size_t kMaxValueLength = 499;
}

bool ResellerInfoExists() {
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_CLASSES_ROOT, kResellerInfoKey, &key) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

std::optional<std::string> ReadResellerInfo(const char* valueName) {
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_CLASSES_ROOT, kResellerInfoKey, &key) != ERROR_SUCCESS)
        return std::nullopt;
    std::string value;
    const LONG rc = RegGetString(key, valueName, &value);
    RegCloseKey(key);
    if (rc != ERROR_SUCCESS)
        return std::nullopt;
    if (value.size() > kMaxValueLength)
        value.resize(kMaxValueLength);
    return value;
}
