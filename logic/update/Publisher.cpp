/*
 * Returns the required publisher's names as the build defines them; a build lacking either does
 * not compile.
 */
#include "logic/update/Publisher.h"

#if !defined(TN_PUBLISHER_COMMON_NAME) || !defined(TN_PUBLISHER_ORGANIZATION)
#error "The build defines the names of the publisher (cmake/TnSigning.cmake)"
#endif

CPublisher ProductPublisher()
{
    return {TN_PUBLISHER_COMMON_NAME, TN_PUBLISHER_ORGANIZATION};
}
