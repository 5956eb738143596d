/*
 * Keeps the failure count and the current case label that every check reports against. A failed
 * check prints its file, line and case to standard error and adds to the count. checkResult turns
 * that count into the exit status.
 */
#include "Check.h"

#include <stdarg.h>

int checkFailures = 0;
char checkCase[256] = "";

void checkFailed(const char* file, int line, const char* what) {
    ++checkFailures;
    fprintf(stderr, "%s:%d: failed: %s [case: %s]\n", file, line, what, checkCase);
}

void checkSetCase(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    /* vsnprintf truncates a longer label to 255 characters. */
    vsnprintf(checkCase, sizeof checkCase, format, arguments);
    va_end(arguments);
}

int checkInt(const char* file, int line, const char* what, long long actual, long long expected) {
    if (actual == expected) return 1;
    ++checkFailures;
    fprintf(stderr, "%s:%d: %s is %lld, expected %lld [case: %s]\n", file, line, what, actual,
            expected, checkCase);
    return 0;
}

int checkText(const char* file, int line, const char* what, const char* actual,
              const char* expected) {
    /* A null on either side is always a failure. */
    if (actual && expected && strcmp(actual, expected) == 0) return 1;
    ++checkFailures;
    fprintf(stderr, "%s:%d: %s is \"%s\", expected \"%s\" [case: %s]\n", file, line, what,
            actual ? actual : "(null)", expected ? expected : "(null)", checkCase);
    return 0;
}

int checkResult(void) {
    if (checkFailures == 0) return 0;
    fprintf(stderr, "%d check(s) failed\n", checkFailures);
    /* Capped so the status stays a small exit code: 250 failures exit with 100. */
    return checkFailures > 100 ? 100 : checkFailures;
}
