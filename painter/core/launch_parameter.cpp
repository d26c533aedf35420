/*
 * Splits a Windows command line into the painter's parameter text, then parses that text into a
 * LaunchParameter's window handle and exchange path. ParameterText runs first on the raw command
 * line, and its result goes to ParseLaunchParameter. The parser checks quoting, the token, eight
 * hex digits, a nonzero handle and a nonempty path, in that order, and writes parameter only when
 * all of them pass.
 */
#include "painter/core/launch_parameter.h"

#include "quillex/exchange/exchange_contract.h"

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// Returns the value of one hexadecimal digit of either case, or -1 so that the caller can reject
// any other character.
int HexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

std::string ParameterText(const char* commandLine) {
    const char* p = commandLine;
    // A quoted program name runs to the next double quote and may hold blanks; if the quote is
    // never closed, p stops at the end and the text is empty.
    if (*p == '"') {
        for (++p; *p && *p != '"'; ++p) {
        }
        if (*p)
            ++p;
    } else {
        while (*p && !IsBlank(*p))
            ++p;
    }
    while (IsBlank(*p))
        ++p;
    std::string text(p);
    while (!text.empty() && IsBlank(text.back()))
        text.pop_back();
    return text;
}

int ParseLaunchParameter(const std::string& text, LaunchParameter& parameter, std::string& error) {
    std::string body = text;
    if (!body.empty() && body.front() == '"') {
        // A lone double quote has size 1 and is refused here, while "" empties the body and then
        // fails the token check.
        if (body.size() < 2 || body.back() != '"') {
            error = "the parameter opens a double quote that it does not close";
            return 0;
        }
        body = body.substr(1, body.size() - 2);
    }
    if (body.find('"') != std::string::npos) {
        error = "the parameter holds a double quote inside";
        return 0;
    }
    if (body.compare(0, LAUNCH_TOKEN_LENGTH, LAUNCH_TOKEN) != 0) {
        error = std::string("the parameter does not start with ") + LAUNCH_TOKEN;
        return 0;
    }
    uint32_t window = 0;
    for (size_t i = 0; i < LAUNCH_WINDOW_DIGITS; ++i) {
        const int digit =
            LAUNCH_TOKEN_LENGTH + i < body.size() ? HexValue(body[LAUNCH_TOKEN_LENGTH + i]) : -1;
        if (digit < 0) {
            error = std::string("the window handle after ") + LAUNCH_TOKEN + " is not 8 hexadecimal digits";
            return 0;
        }
        // Each digit shifts the value left by four bits, so eight digits fill all 32: "0001A2B3"
        // gives 0x0001A2B3.
        window = window << 4 | static_cast<uint32_t>(digit);
    }
    if (window == 0) {
        error = "the window handle is 00000000: there is no window to answer";
        return 0;
    }
    if (body.size() == LAUNCH_TOKEN_LENGTH + LAUNCH_WINDOW_DIGITS) {
        error = "the parameter names no exchange file after the window handle";
        return 0;
    }
    parameter.window = window;
    parameter.exchangePath = body.substr(LAUNCH_TOKEN_LENGTH + LAUNCH_WINDOW_DIGITS);
    return 1;
}
