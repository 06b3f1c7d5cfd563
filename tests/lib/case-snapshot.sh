# Sourced by the case wrappers of tests/disk: prints the case's folder (names, kinds, modes and
# checksums) but the files the case runner and the screen dumps write there.
snapshot() {
  find . -regextype egrep ! -regex '\./(stdout|stderr|screen|vram)\.out' -printf '%y %p %m\n' | sort
  find . -regextype egrep -type f ! -regex '\./(stdout|stderr|screen|vram)\.out' -print0 | sort -z | xargs -0 -r md5sum
}
