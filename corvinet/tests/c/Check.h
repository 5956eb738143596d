#ifndef CORVINET_TESTS_C_CHECK_H
#define CORVINET_TESTS_C_CHECK_H

/* The checks of the C programs that use the link library as its callers do. A failed check
 * prints where it failed and the case being run, and counts; a program's exit status is the
 * number of failures (capped), so ctest sees any of them. */

#include <stdio.h>
#include <string.h>

extern int checkFailures;
extern char checkCase[256];

void checkFailed(const char* file, int line, const char* what);

/* Names the case that the following checks belong to (printf format). */
void checkSetCase(const char* format, ...) __attribute__((format(printf, 1, 2)));

#define CHECK(condition) ((condition) ? 1 : (checkFailed(__FILE__, __LINE__, #condition), 0))
#define CHECK_INT(actual, expected)                                                                \
    checkInt(__FILE__, __LINE__, #actual, (long long)(actual), (long long)(expected))
#define CHECK_TEXT(actual, expected) checkText(__FILE__, __LINE__, #actual, (actual), (expected))

int checkInt(const char* file, int line, const char* what, long long actual, long long expected);
int checkText(const char* file, int line, const char* what, const char* actual,
              const char* expected);

/* The exit status of a test program. */
int checkResult(void);

#endif
