# Sourced by the benchmark scripts: one timed run, and the median of five.
ms() {  # ms COMMAND...: one timed run, in milliseconds
  local start end
  start=$(date +%s%N)
  "$@" >/dev/null
  end=$(date +%s%N)
  echo $(((end - start) / 1000000))
}
median() { printf '%s\n' "$@" | sort -n | sed -n 3p; }
