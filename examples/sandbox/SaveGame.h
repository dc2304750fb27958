#pragma once

#include <map>
#include <string>

#include "IAPReconciliation.h"

namespace sandbox {

// The demo's save data: what the player was granted and the purchase ids
// behind it, in one file so that one write records both. The items and the
// ids never reach the disk apart.
struct SaveGame {
    // Grants per item: pouches of gems, potions, the unlocks.
    std::map<std::string, int> grants;
    velmora::PurchaseIdSet grantedPurchases;

    int gems() const;

    // False, with the reason, for a file that is there but unreadable; a
    // missing file is an empty save.
    static bool load(const std::string& path, SaveGame& save, std::string& error);
    // Writes a temporary file, forces it to the disk and renames it over the
    // old one: a crash leaves the old save or the new one, never a mix.
    bool store(const std::string& path, std::string& error) const;
};

}  // namespace sandbox
