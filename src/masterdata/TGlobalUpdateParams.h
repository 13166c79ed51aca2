#pragma once
#include "data/Money.h"

#include <QString>
#include <array>
#include <optional>

// What one global parts update changes, as the Global Parts Settings page collects it. Every value
// that means "leave the column as it is" is the empty optional, 0 or an empty text; figures are
// exact decimals, never doubles, so that a typed discount or percentage is what is written.
struct TGlobalUpdateParams {
    static constexpr int SupplierCount = 10;
    static constexpr int TypeCount = 10;

    // Conditions: the manufacturer group (required), a range, a leading catalogue code and a
    // discount band (compared exactly, letter case included).
    std::optional<int> ManCode;
    std::optional<int> ManSubCode;
    QString Catalogue;
    QString DiscountBand;

    // Supplier IDs: below 1 leaves the supplier as it is. Sup[0] is supplier 1.
    int PrefSup = 0;
    std::array<int, SupplierCount> Sup{};
    // Discounts %: empty leaves the discount as it is, 0 writes 0; a negative one is refused.
    std::optional<Money> PDisc;
    std::array<std::optional<Money>, SupplierCount> Disc{};

    // Material and labour type 1 to 10; 0 (no choice) leaves the type as it is.
    int MatType = 0;
    int LabType = 0;
    // PART.FIX and PART.FIT1: empty and 0 leave them as they are.
    QString Fix;
    Money Fit1;
    // Percentage added to NET1 and NET2: 0 leaves the prices; a negative one is refused.
    Money PriceChange;

    // Also write the manufacturer's row, and its range (or every range without ManSubCode).
    bool UpdateMan = false;
    bool UpdateManSub = false;
    // The favourite mark, written only when given.
    std::optional<int> Favorite;

    // The type that list entry `index` of a type box stands for (entry i is type i + 1); no entry
    // (-1) is no change.
    static int typeFromListIndex(int index) { return index < 0 ? 0 : index + 1; }
};
