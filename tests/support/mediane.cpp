#include "tests/support/mediane.hpp"

#include <algorithm>

namespace tessane::test {

double mediane(std::vector<double> valeurs)
{
    std::sort(valeurs.begin(), valeurs.end());
    auto const n = valeurs.size();
    return n % 2 == 1 ? valeurs[n / 2] : (valeurs[n / 2 - 1] + valeurs[n / 2]) / 2;
}

}  // namespace tessane::test
