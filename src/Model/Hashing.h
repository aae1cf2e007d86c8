#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>

namespace qm::hashing {

// splitmix64 finaliser: spreads the bits so that sums and combinations of hashes stay well distributed.
constexpr std::size_t mix(std::size_t value) {
    std::uint64_t z = static_cast<std::uint64_t>(value) + 0x9e3779b97f4a7c15ULL;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return static_cast<std::size_t>(z ^ (z >> 31));
}

// Order-dependent: combine fields in their declared order.
constexpr void combine(std::size_t& seed, std::size_t value) {
    seed = mix(seed ^ (mix(value) + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2)));
}

// An optional hashes as a presence marker followed by its value when present.
template <class T, class Hasher = std::hash<T>>
void combineOptional(std::size_t& seed, const std::optional<T>& value, Hasher hasher = {}) {
    combine(seed, value.has_value() ? 1 : 0);
    if (value) combine(seed, hasher(*value));
}

// Order-free: a set's members may be visited in any order.
template <class Set, class Hasher = std::hash<typename Set::value_type>>
std::size_t unorderedHash(const Set& members, Hasher hasher = {}) {
    std::size_t sum = 0;
    for (const auto& member : members) sum += mix(hasher(member));
    std::size_t seed = members.size();
    combine(seed, sum);
    return seed;
}

// Numbers that compare equal hash equal (0.0 and -0.0).
inline std::size_t hashDouble(double value) { return std::hash<double>{}(value == 0.0 ? 0.0 : value); }

}  // namespace qm::hashing
