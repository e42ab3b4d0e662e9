#pragma once
// The bridge function table: the 141 functions bound on the page's window, in binding order,
// with the JavaScript types each takes and gives.

#include <QString>

#include <span>
#include <string_view>

// A parameter's JavaScript type, tested as V8 tests it.
enum class TJsType : char {
    String = 's',
    Boolean = 'b',
    Integer = 'i',  // a number that is a 32-bit integer (not 1.5, not -0)
    Object = 'o',   // not null; functions and arrays count
    Function = 'f',
};

enum class TBridgeKind : char {
    Immediate = 'I',  // answered within the call
    Forwarded = 'F',  // answered true at once, carried out later in arrival order
    NoOp = 'N',       // bound, never handled
};

// What an immediate function gives: a boolean, an integer, a string, or (for the screen list)
// whatever the page's callback returns. Forwarded functions always give true.
enum class TJsResult : char { Boolean = 'b', Integer = 'i', String = 's', CallbackResult = 'c' };

struct TBridgeFunction {
    std::string_view Name;
    TBridgeKind Kind;
    std::string_view Params;  // one TJsType letter per parameter; the count is exact
    TJsResult Result;
    bool ReadOnly;  // page script cannot assign another value to the property

    int ParamCount() const { return static_cast<int>(Params.size()); }
    TJsType Param(int index) const { return static_cast<TJsType>(Params[index]); }
};

// All 141, in binding order.
std::span<const TBridgeFunction> BridgeFunctions();

// The function of exactly this name (case-sensitive), nullptr when none.
const TBridgeFunction* FindBridgeFunction(QStringView name);
