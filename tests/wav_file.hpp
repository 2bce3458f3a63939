// Writing a plain 16-bit PCM WAV file for the sound tests.
#pragma once
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <vector>

namespace zorbel::testing {

// `samples` interleaved for `channels` channels at `rate` frames a second.
inline void writeWav(const std::filesystem::path& file, const std::vector<std::int16_t>& samples, int channels,
                     int rate) {
  std::ofstream out(file, std::ios::binary);
  auto u32 = [&](std::uint32_t v) { for (int i = 0; i < 4; ++i) out.put(static_cast<char>((v >> (8 * i)) & 0xFF)); };
  auto u16 = [&](std::uint16_t v) { for (int i = 0; i < 2; ++i) out.put(static_cast<char>((v >> (8 * i)) & 0xFF)); };
  const auto data = static_cast<std::uint32_t>(samples.size() * 2);
  const auto frameBytes = static_cast<std::uint16_t>(channels * 2);
  out.write("RIFF", 4);
  u32(36 + data);
  out.write("WAVEfmt ", 8);
  u32(16);
  u16(1);
  u16(static_cast<std::uint16_t>(channels));
  u32(static_cast<std::uint32_t>(rate));
  u32(static_cast<std::uint32_t>(rate) * frameBytes);
  u16(frameBytes);
  u16(16);
  out.write("data", 4);
  u32(data);
  for (std::int16_t s : samples) u16(static_cast<std::uint16_t>(s));
}

}  // namespace zorbel::testing
