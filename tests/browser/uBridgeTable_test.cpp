/*
 * Pins down the bridge's function table: unique names, kinds, result types, order and exact
 * lookup. The expected numbers are written out, so adding, removing or changing the kind of a
 * function means adjusting them here.
 */
#include "uBridgeTable.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

TEST(BridgeTable, HoldsTheFunctionsOnceInBindingOrderWithTheirKinds) {
    const auto functions = BridgeFunctions();
    std::set<std::string_view> names;
    int immediate = 0, forwarded = 0, noOp = 0, writable = 0;
    for (const TBridgeFunction& function : functions) {
        // insert reports false for a name already present, so a duplicate fails here by name.
        EXPECT_TRUE(names.insert(function.Name).second) << function.Name;
        EXPECT_TRUE(function.Name.starts_with("pcFunc") || function.Name == "pcOpenSettingForm");
        // Each comparison adds 0 or 1. The three totals, 80 + 60 + 1, make up the 141 names.
        immediate += function.Kind == TBridgeKind::Immediate;
        forwarded += function.Kind == TBridgeKind::Forwarded;
        noOp += function.Kind == TBridgeKind::NoOp;
        writable += !function.ReadOnly;
        // Reads as "if forwarded, then Boolean"; other kinds may have any result type.
        EXPECT_TRUE(function.Kind != TBridgeKind::Forwarded ||
                    function.Result == TJsResult::Boolean);
    }
    EXPECT_EQ(names.size(), 141u);
    EXPECT_EQ(immediate, 80);
    EXPECT_EQ(forwarded, 60);
    EXPECT_EQ(noOp, 1);
    EXPECT_EQ(writable, 2);
    EXPECT_EQ(functions.front().Name, "pcFuncSetFileDialogFiles");
    EXPECT_EQ(functions[1].Name, "pcFuncGetScreenMediaList");
    EXPECT_EQ(functions.back().Name, "pcFuncDeleteRegistryExternData");
}

TEST(BridgeTable, NamesAreFoundExactly) {
    // Stops the test on a null pointer, which the next line would dereference.
    ASSERT_NE(FindBridgeFunction(u"pcFuncChangeFormSize"), nullptr);
    EXPECT_EQ(FindBridgeFunction(u"pcFuncChangeFormSize")->Params, "siiiiiiii");
    EXPECT_EQ(FindBridgeFunction(u"pcfuncchangeformsize"), nullptr);
    EXPECT_EQ(FindBridgeFunction(u"pcFuncChangeFormSize "), nullptr);
}
