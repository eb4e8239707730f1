/*
 * Draws triangles into a picture of keys in two parallel passes, the larger key winning each
 * pixel. The first pass prepares the triangles in batches and lists them under the bands of rows
 * they touch; the second draws each band from the lists of all batches. It starts only after the
 * first pass has joined its threads, and then just reads the batches. No locks are needed, because
 * each batch and each band's rows have a single writer.
 */
#include "scenes/z_buffer.h"

#include <algorithm>
#include <atomic>
#include <thread>

namespace px::scenes {

namespace {

constexpr int BandRows = 16;

struct Prepared {
  ScanTriangle Scan;
  float Key[3] = {0, 0, 0};  // in the order of Scan.P
};

// The triangles of one contiguous range, prepared, with the list of those
// that touch each band.
struct Batch {
  std::vector<Prepared> Triangles;
  // Indices into this batch's own Triangles, in ascending order; a triangle that spans several
  // bands is listed in each.
  std::vector<std::vector<uint32_t>> ByBand;
};

void PrepareBatch(const std::vector<KeyedVertex>& vertices, const std::vector<std::array<uint32_t, 3>>& triangles,
                  std::size_t begin, std::size_t end, int width, int height, Batch& batch) {
  // Rounded up, so 40 rows make 3 bands, the last with 8 rows.
  const int bands = (height + BandRows - 1) / BandRows;
  batch.ByBand.assign(bands, {});
  batch.Triangles.reserve(end - begin);
  for (std::size_t i = begin; i < end; ++i) {
    const auto& tri = triangles[i];
    if (tri[0] >= vertices.size() || tri[1] >= vertices.size() || tri[2] >= vertices.size()) continue;
    const KeyedVertex* v[3] = {&vertices[tri[0]], &vertices[tri[1]], &vertices[tri[2]]};
    Prepared p;
    p.Scan = PrepareTriangle(v[0]->At, v[1]->At, v[2]->At, width, height);
    // What remains has rows inside the picture, so the band numbers below stay in range, and a
    // positive area to divide by in DrawBand.
    if (p.Scan.Empty()) continue;
    // PrepareTriangle may swap the second and third vertices; Order makes the keys follow them.
    for (int k = 0; k < 3; ++k) p.Key[k] = v[p.Scan.Order[k]]->Key;
    const auto index = static_cast<uint32_t>(batch.Triangles.size());
    batch.Triangles.push_back(p);
    for (int band = p.Scan.Y0 / BandRows; band <= p.Scan.Y1 / BandRows; ++band) batch.ByBand[band].push_back(index);
  }
}

void DrawBand(const std::vector<Batch>& batches, int band, KeyBuffer& buffer) {
  const int y0 = band * BandRows;
  const int y1 = std::min(buffer.Height, y0 + BandRows) - 1;
  float* keys = buffer.Key.data();
  uint8_t* covered = buffer.Covered.data();
  const std::size_t width = buffer.Width;
  for (const Batch& batch : batches) {
    for (uint32_t index : batch.ByBand[band]) {
      const Prepared& p = batch.Triangles[index];
      // The edge functions add up to Area2, so dividing by it turns them into weights that sum to
      // 1.
      const double scale = 1.0 / static_cast<double>(p.Scan.Area2);
      const double k0 = p.Key[0] * scale, k1 = p.Key[1] * scale, k2 = p.Key[2] * scale;
      ScanRows(p.Scan, y0, y1, [&](int x, int y, int64_t w0, int64_t w1, int64_t w2) {
        const auto key = static_cast<float>(static_cast<double>(w0) * k0 + static_cast<double>(w1) * k1 +
                                            static_cast<double>(w2) * k2);
        const std::size_t at = static_cast<std::size_t>(y) * width + x;
        // Covered is tested first because keys may be negative and the buffer starts at 0. On
        // equal keys the earlier triangle stays, which keeps the result independent of the thread
        // count.
        if (!covered[at] || key > keys[at]) {
          keys[at] = key;
          covered[at] = 1;
        }
      });
    }
  }
}

// Runs job(0..count-1) on up to threads workers, each taking the next index.
template <typename Job>
void RunParallel(int count, int threads, Job job) {
  std::atomic<int> next{0};
  const auto work = [&] {
    for (int i = next++; i < count; i = next++) job(i);
  };
  // The calling thread works too, so 4 threads for 2 jobs start just 1 helper.
  const int helpers = std::min(threads, count) - 1;
  std::vector<std::thread> pool;
  pool.reserve(std::max(helpers, 0));
  for (int i = 0; i < helpers; ++i) pool.emplace_back(work);
  work();
  for (auto& t : pool) t.join();
}

}  // namespace

KeyBuffer RasteriseKeys(const std::vector<KeyedVertex>& vertices,
                        const std::vector<std::array<uint32_t, 3>>& triangles, int width, int height,
                        int threads) {
  KeyBuffer buffer;
  buffer.Width = std::max(width, 0);
  buffer.Height = std::max(height, 0);
  const std::size_t pixels = static_cast<std::size_t>(buffer.Width) * buffer.Height;
  buffer.Key.assign(pixels, 0.0f);
  buffer.Covered.assign(pixels, 0);
  if (pixels == 0 || triangles.empty()) return buffer;
  threads = std::max(threads, 1);

  // Triangles are prepared in contiguous batches, in order, so that each band
  // sees them in their own order whatever the number of batches.
  const std::size_t batchSize = 65536;
  const int batchCount = static_cast<int>((triangles.size() + batchSize - 1) / batchSize);
  // Sized before the workers start, so each fills its own element and none of them moves.
  std::vector<Batch> batches(batchCount);
  RunParallel(batchCount, threads, [&](int i) {
    const std::size_t begin = static_cast<std::size_t>(i) * batchSize;
    PrepareBatch(vertices, triangles, begin, std::min(triangles.size(), begin + batchSize), buffer.Width,
                 buffer.Height, batches[i]);
  });
  const int bands = (buffer.Height + BandRows - 1) / BandRows;
  RunParallel(bands, threads, [&](int band) { DrawBand(batches, band, buffer); });
  return buffer;
}

}  // namespace px::scenes
