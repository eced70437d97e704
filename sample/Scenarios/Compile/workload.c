/* The program that the compile workload builds and runs. It is shipped
 * encrypted and decrypted only for the run. Every variant prints the same
 * checksum, which the verify script compares. */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#ifndef SCALE
/* The number of passes over all four kernels; a build may set it with -DSCALE. */
#define SCALE 1
#endif

enum { kSieveLimit = 4000000, kMatrixSize = 220, kSortCount = 600000, kTextRounds = 40 };

/* Order matters: the checksum is equal across runs only when the same values are folded in the
   same order. */
static uint64_t Mix(uint64_t hash, uint64_t value) {
  hash ^= value + 0x9e3779b97f4a7c15ULL + (hash << 6) + (hash >> 2);
  return hash;
}

static uint64_t CountPrimes(int limit) {
  /* limit + 1 flags, so index `limit` exists; a failed allocation gives 0, which changes the
     checksum. */
  unsigned char* composite = calloc((size_t)limit + 1, 1);
  if (composite == NULL) return 0;
  uint64_t count = 0;
  for (int i = 2; i <= limit; ++i) {
    if (composite[i]) continue;
    ++count;
    /* Starts at i*i in 64 bits: for i near 4000000, i*i overflows int. */
    for (int64_t j = (int64_t)i * i; j <= limit; j += i) composite[j] = 1;
  }
  free(composite);
  return count;
}

static uint64_t MultiplyMatrices(int n) {
  double* a = malloc(sizeof(double) * n * n);
  double* b = malloc(sizeof(double) * n * n);
  /* Only c needs zeros, since it accumulates. */
  double* c = calloc((size_t)n * n, sizeof(double));
  if (a == NULL || b == NULL || c == NULL) {
    free(a);
    free(b);
    free(c);
    return 0;
  }
  for (int i = 0; i < n * n; ++i) {
    a[i] = (double)(i % 17) / 7.0;
    b[i] = (double)(i % 13) / 5.0;
  }
  /* The i-k-j order walks b and c row by row, so the inner loop reads memory contiguously. */
  for (int i = 0; i < n; ++i)
    for (int k = 0; k < n; ++k) {
      double factor = a[i * n + k];
      for (int j = 0; j < n; ++j) c[i * n + j] += factor * b[k * n + j];
    }
  uint64_t hash = 0;
  /* Steps of n + 1 visit only the diagonal: for n = 220, indices 0, 221, 442 and so on, 220 values
     in all. */
  for (int i = 0; i < n * n; i += n + 1) hash = Mix(hash, (uint64_t)(c[i] * 1000.0));
  free(a);
  free(b);
  free(c);
  return hash;
}

static int CompareWords(const void* left, const void* right) {
  uint32_t a = *(const uint32_t*)left;
  uint32_t b = *(const uint32_t*)right;
  /* Gives -1, 0 or 1 without subtracting, which would wrap for unsigned values. */
  return (a > b) - (a < b);
}

static uint64_t SortNumbers(int count) {
  uint32_t* numbers = malloc(sizeof(uint32_t) * count);
  if (numbers == NULL) return 0;
  /* A fixed xorshift seed, so every run sorts the same numbers. */
  uint32_t state = 2012;
  for (int i = 0; i < count; ++i) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    numbers[i] = state;
  }
  qsort(numbers, count, sizeof(uint32_t), CompareWords);
  uint64_t hash = 0;
  /* Samples every 1000th sorted value: 600 of 600000. */
  for (int i = 0; i < count; i += 1000) hash = Mix(hash, numbers[i]);
  free(numbers);
  return hash;
}

static uint64_t ScanText(int rounds) {
  static const char kText[] =
      "the quick brown fox jumps over the lazy dog while the benchmark counts "
      "every letter of every word in every round of this short text";
  size_t letters[26];
  memset(letters, 0, sizeof letters);
  /* rounds * 10000 passes over the text: 400000 for 40. */
  for (int round = 0; round < rounds * 10000; ++round)
    for (const char* p = kText; *p != '\0'; ++p)
      if (*p >= 'a' && *p <= 'z') ++letters[*p - 'a'];
  uint64_t hash = 0;
  for (int i = 0; i < 26; ++i) hash = Mix(hash, letters[i]);
  return hash;
}

int main(void) {
  uint64_t checksum = 0;
  for (int pass = 0; pass < SCALE; ++pass) {
    checksum = Mix(checksum, CountPrimes(kSieveLimit));
    checksum = Mix(checksum, MultiplyMatrices(kMatrixSize));
    checksum = Mix(checksum, SortNumbers(kSortCount));
    checksum = Mix(checksum, ScanText(kTextRounds));
  }
  /* Printed as 16 hex digits, zero-padded, so equal checksums print equal text. */
  printf("%016llx\n", (unsigned long long)checksum);
  return 0;
}
