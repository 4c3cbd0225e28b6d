#pragma once

#include <cstdint>
#include <random>

namespace th {

/// A pseudo-random generator: unseeded in the program, seeded in tests so that a failure repeats.
class RandomSource {
public:
    /// Seeded from std::random_device.
    RandomSource() : m_engine(std::random_device{}()) {}
    /// Fixed seed (tests).
    explicit RandomSource(std::uint32_t seed) : m_engine(seed) {}

    /// Uniform whole number in a..b, both included; a when b < a.
    int nextInt(int a, int b) {
        if (b <= a) return a;
        return std::uniform_int_distribution<int>(a, b)(m_engine);
    }

    /// Uniform real in [0, 1), built from 53 random bits so that 1.0 can never come out.
    double nextDouble() {
        const std::uint64_t hi = m_engine() >> 5;  // 27 bits
        const std::uint64_t lo = m_engine() >> 6;  // 26 bits
        return static_cast<double>((hi << 26) | lo) * (1.0 / 9007199254740992.0);
    }

    /// The engine itself, for standard distributions and shuffles.
    std::mt19937& engine() { return m_engine; }

private:
    std::mt19937 m_engine;
};

}  // namespace th
