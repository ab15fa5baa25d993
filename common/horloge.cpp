#include "common/horloge.hpp"

#include <cstdio>
#include <ctime>

namespace tessane {

std::string dateLocale(Horloge::Instant instant)
{
    std::time_t const t = std::chrono::system_clock::to_time_t(instant);
    std::tm local{};
    ::tzset();  // follows a change of time zone during the run
    ::localtime_r(&t, &local);
    char texte[40];
    std::snprintf(texte, sizeof texte, "%04d-%02d-%02d", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
    return texte;
}

}  // namespace tessane
