// The reseller's registry values and the maker's defaults.
#include "viewer/app/services/ResellerInfo.h"

#include "platform/registry/RegKeyHolder.h"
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
    kx::RegKeyHolder key;
    return RegOpenKeyEx(HKEY_CLASSES_ROOT, kResellerInfoKey, key.out()) == ERROR_SUCCESS;
}

std::optional<std::string> ReadResellerInfo(const char* valueName) {
    kx::RegKeyHolder key;
    if (RegOpenKeyEx(HKEY_CLASSES_ROOT, kResellerInfoKey, key.out()) != ERROR_SUCCESS)
        return std::nullopt;
    std::string value;
    if (RegGetString(key.get(), valueName, &value) != ERROR_SUCCESS)
        return std::nullopt;
    if (value.size() > kMaxValueLength)
        value.resize(kMaxValueLength);
    return value;
}
