/*
 * Converts raw PCM byte buffers from one QAudioFormat to another with libswresample. The
 * constructor builds the resampler only when both formats are convertible, and convert() then
 * feeds it whole frames, keeping any trailing partial frame for the next call. deviceFormat()
 * describes 8 kHz mono 16-bit signed little-endian PCM.
 */
#include "core/media/pcmconverter.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/samplefmt.h>
#include <libswresample/swresample.h>
}

namespace {

AVSampleFormat sampleFormat(const QAudioFormat &f) {
  // Only little-endian "audio/pcm" maps to a sample format; anything else gives
  // AV_SAMPLE_FMT_NONE, so convertible() rejects it.
  if (f.codec() != QLatin1String("audio/pcm") || f.byteOrder() != QAudioFormat::LittleEndian) return AV_SAMPLE_FMT_NONE;
  switch (f.sampleType()) {
    case QAudioFormat::SignedInt:
      if (f.sampleSize() == 16) return AV_SAMPLE_FMT_S16;
      if (f.sampleSize() == 32) return AV_SAMPLE_FMT_S32;
      return AV_SAMPLE_FMT_NONE;
    case QAudioFormat::UnSignedInt: return f.sampleSize() == 8 ? AV_SAMPLE_FMT_U8 : AV_SAMPLE_FMT_NONE;
    case QAudioFormat::Float: return f.sampleSize() == 32 ? AV_SAMPLE_FMT_FLT : AV_SAMPLE_FMT_NONE;
    default: return AV_SAMPLE_FMT_NONE;
  }
}

}  // namespace

QAudioFormat pcmConverter::deviceFormat() {
  QAudioFormat f;
  f.setSampleRate(8000);
  f.setChannelCount(1);
  f.setSampleSize(16);
  f.setCodec(QStringLiteral("audio/pcm"));
  f.setByteOrder(QAudioFormat::LittleEndian);
  f.setSampleType(QAudioFormat::SignedInt);
  return f;
}

bool pcmConverter::convertible(const QAudioFormat &format) {
  return sampleFormat(format) != AV_SAMPLE_FMT_NONE && format.channelCount() >= 1 && format.channelCount() <= 8 &&
         format.sampleRate() >= 4000 && format.sampleRate() <= 384000;
}

pcmConverter::pcmConverter(const QAudioFormat &in, const QAudioFormat &out) {
  if (!convertible(in) || !convertible(out)) return;
  AVChannelLayout inLayout, outLayout;
  av_channel_layout_default(&inLayout, in.channelCount());
  av_channel_layout_default(&outLayout, out.channelCount());
  const int r = swr_alloc_set_opts2(&m_swr, &outLayout, sampleFormat(out), out.sampleRate(), &inLayout,
                                    sampleFormat(in), in.sampleRate(), 0, nullptr);
  av_channel_layout_uninit(&inLayout);
  av_channel_layout_uninit(&outLayout);
  // A partly set up context is freed here and the frame sizes stay unset, so convert() returns
  // empty for this object.
  if (r < 0 || !m_swr || swr_init(m_swr) < 0) {
    swr_free(&m_swr);
    return;
  }
  m_inFrameBytes = in.bytesPerFrame();
  m_outFrameBytes = out.bytesPerFrame();
}

pcmConverter::~pcmConverter() { swr_free(&m_swr); }

QByteArray pcmConverter::convert(const QByteArray &in) {
  if (!m_swr || m_inFrameBytes <= 0) return QByteArray();
  // Example: with 2-byte frames, a leftover byte plus 5 new bytes makes 6, so 3 frames convert and
  // nothing carries over.
  QByteArray data = m_carry.isEmpty() ? in : m_carry + in;
  const int frames = int(data.size() / m_inFrameBytes);
  m_carry = data.mid(frames * m_inFrameBytes);
  if (frames == 0) return QByteArray();
  // This bound also counts samples the resampler still holds from earlier calls.
  const int outFrames = swr_get_out_samples(m_swr, frames);
  if (outFrames <= 0) return QByteArray();
  QByteArray out(outFrames * m_outFrameBytes, Qt::Uninitialized);
  // The mapped formats are packed, with channels interleaved, so one plane pointer covers all of
  // them.
  const uint8_t *inPlanes[1] = {reinterpret_cast<const uint8_t *>(data.constData())};
  uint8_t *outPlanes[1] = {reinterpret_cast<uint8_t *>(out.data())};
  const int made = swr_convert(m_swr, outPlanes, outFrames, inPlanes, frames);
  if (made <= 0) return QByteArray();
  out.truncate(made * m_outFrameBytes);
  return out;
}
