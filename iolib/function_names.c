/* Put through the C preprocessor by function_names.cmake: each of the library's functions
 * becomes "zubsdk_function NAME", however its entry in the list is spaced. */
#include <zubsdk_functions.h> /* from -I alone, so a test can give another copy */
#define ZUBSDK_FUNCTION_NAME(kind, name) zubsdk_function name
ZUBSDK_FUNCTIONS(ZUBSDK_FUNCTION_NAME)
