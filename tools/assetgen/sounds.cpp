// The controls' sound cues: short soft blips and ticks, synthesised and encoded as MP3.

#include <lame.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <memory>
#include <numbers>
#include <vector>

#include "art.hpp"

namespace assetgen {

namespace {

constexpr int kSampleRate = 44100;

// A sine tone gliding exponentially between two pitches, with a quick attack and a
// decay that falls by e every `decay` seconds.
struct Voice {
  double at;
  double fromHz;
  double toHz;
  double glide;
  double attack;
  double decay;
  double level;
  double overtone;  // level of the octave above, relative to the tone
};

struct Cue {
  const char* file;
  double length;  // seconds
  std::array<Voice, 2> voices;
  double clickLevel;  // a short high-passed noise tick at the start gives the touch
  double clickDecay;
  double peak;  // loudest sample after normalising, 0..1
};

// Voices with level 0 are unused.
const std::array<Cue, 5> kCues{{
    {"snd_button.mp3", 0.090,
     {{{0.0, 880, 620, 0.05, 0.002, 0.025, 1.0, 0.25},
       {0.0, 1760, 1240, 0.05, 0.001, 0.010, 0.15, 0.0}}},
     0.10, 0.002, 0.55},
    {"snd_release.mp3", 0.070,
     {{{0.0, 620, 520, 0.04, 0.002, 0.020, 0.8, 0.15}, {0, 0, 0, 0, 0, 0, 0, 0}}},
     0.05, 0.002, 0.45},
    {"snd_slidertick.mp3", 0.045,
     {{{0.0, 1500, 1400, 0.01, 0.001, 0.007, 1.0, 0.3}, {0, 0, 0, 0, 0, 0, 0, 0}}},
     0.25, 0.0015, 0.45},
    {"snd_type.mp3", 0.040,
     {{{0.0, 2200, 2000, 0.01, 0.0008, 0.004, 0.7, 0.0}, {0, 0, 0, 0, 0, 0, 0, 0}}},
     0.50, 0.002, 0.40},
    {"snd_switch.mp3", 0.130,
     {{{0.0, 660, 660, 0.01, 0.002, 0.030, 0.9, 0.2},
       {0.05, 990, 990, 0.01, 0.002, 0.035, 0.9, 0.2}}},
     0.05, 0.002, 0.55},
}};

// Each theme's cues sit a little higher or lower, so the themes sound their own.
constexpr std::array<double, 5> kThemePitch{1.0, 1.06, 0.95, 1.12, 0.9};

std::vector<short> renderCue(const Cue& cue, double pitch) {
  const auto n = static_cast<std::size_t>(std::lround(cue.length * kSampleRate));
  std::vector<double> mixBuf(n, 0.0);
  for (const Voice& v : cue.voices) {
    if (v.level <= 0.0) continue;
    const auto first = static_cast<std::size_t>(std::lround(v.at * kSampleRate));
    double phase = 0.0;
    for (std::size_t i = first; i < n; ++i) {
      const double t = static_cast<double>(i - first) / kSampleRate;
      const double hz = pitch * v.fromHz * std::pow(v.toHz / v.fromHz, std::min(t / v.glide, 1.0));
      phase += 2.0 * std::numbers::pi * hz / kSampleRate;
      const double env = t < v.attack ? t / v.attack : std::exp(-(t - v.attack) / v.decay);
      mixBuf[i] += v.level * env * (std::sin(phase) + v.overtone * std::sin(2.0 * phase));
    }
  }
  Rng rng(1234);
  double prev = 0.0;
  for (std::size_t i = 0; i < n; ++i) {
    const double t = static_cast<double>(i) / kSampleRate;
    const double white = rng.uniform(-1.0, 1.0);
    mixBuf[i] += cue.clickLevel * std::exp(-t / cue.clickDecay) * (white - prev);
    prev = white;
  }
  // A short fade at the end so the cue never stops on a step.
  const std::size_t tail = std::min<std::size_t>(n, kSampleRate * 4 / 1000);
  for (std::size_t i = 0; i < tail; ++i) {
    mixBuf[n - 1 - i] *= static_cast<double>(i) / static_cast<double>(tail);
  }
  double loudest = 1e-9;
  for (double s : mixBuf) loudest = std::max(loudest, std::abs(s));
  std::vector<short> pcm(n);
  for (std::size_t i = 0; i < n; ++i) {
    pcm[i] = static_cast<short>(std::lround(mixBuf[i] / loudest * cue.peak * 32767.0));
  }
  return pcm;
}

struct LameCloser {
  void operator()(lame_global_flags* g) const { lame_close(g); }
};
struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

bool writeMp3(const std::filesystem::path& file, const std::vector<short>& pcm) {
  const std::string name = file.string();
  std::unique_ptr<lame_global_flags, LameCloser> gf(lame_init());
  if (!gf) {
    std::fprintf(stderr, "assetgen: cannot start the MP3 encoder for %s\n", name.c_str());
    return false;
  }
  lame_set_num_channels(gf.get(), 1);
  lame_set_in_samplerate(gf.get(), kSampleRate);
  lame_set_out_samplerate(gf.get(), kSampleRate);
  lame_set_mode(gf.get(), MONO);
  lame_set_VBR(gf.get(), vbr_off);
  lame_set_brate(gf.get(), 96);
  lame_set_quality(gf.get(), 2);
  // The Info frame carries the exact length and the encoder delay for the decoder.
  lame_set_bWriteVbrTag(gf.get(), 1);
  if (lame_init_params(gf.get()) < 0) {
    std::fprintf(stderr, "assetgen: the MP3 encoder refused its settings for %s\n",
                 name.c_str());
    return false;
  }
  std::vector<unsigned char> mp3(pcm.size() * 5 / 4 + 7200 * 2);
  const int samples = static_cast<int>(pcm.size());
  const int body = lame_encode_buffer(gf.get(), pcm.data(), pcm.data(), samples, mp3.data(),
                                      static_cast<int>(mp3.size()));
  if (body < 0) {
    std::fprintf(stderr, "assetgen: encoding %s failed (%d)\n", name.c_str(), body);
    return false;
  }
  const int rest = lame_encode_flush(gf.get(), mp3.data() + body,
                                     static_cast<int>(mp3.size()) - body);
  if (rest < 0) {
    std::fprintf(stderr, "assetgen: encoding %s failed (%d)\n", name.c_str(), rest);
    return false;
  }
  // The tag is written back over the first frame, so the file is opened for reading too.
  std::unique_ptr<std::FILE, FileCloser> out(std::fopen(name.c_str(), "w+b"));
  if (!out) {
    std::fprintf(stderr, "assetgen: cannot write %s\n", name.c_str());
    return false;
  }
  const auto size = static_cast<std::size_t>(body + rest);
  const bool wroteAll = std::fwrite(mp3.data(), 1, size, out.get()) == size;
  std::fflush(out.get());
  if (wroteAll) lame_mp3_tags_fid(gf.get(), out.get());
  const bool flushed = std::fflush(out.get()) == 0 && std::ferror(out.get()) == 0;
  if (std::fclose(out.release()) != 0 || !wroteAll || !flushed) {
    std::fprintf(stderr, "assetgen: cannot write %s\n", name.c_str());
    return false;
  }
  return true;
}

}  // namespace

void writeThemeSounds(AssetLog& log, const std::filesystem::path& themeRelDir, int themeNumber) {
  const std::size_t slot =
      static_cast<std::size_t>(std::clamp(themeNumber, 1, static_cast<int>(kThemePitch.size()))) - 1;
  for (const Cue& cue : kCues) {
    const std::filesystem::path file = log.dirOf(themeRelDir) / cue.file;
    if (log.check(writeMp3(file, renderCue(cue, kThemePitch[slot])))) log.wrote(file);
  }
}

}  // namespace assetgen
