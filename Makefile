# The commands of the README: make test, and the other targets it lists (setup, build, fuzz, asan, tsan, bench,
# format). Each but format does the whole set-up itself (tools/setup.sh is idempotent).
JOBS ?= $(shell nproc)

.PHONY: setup build run test fuzz asan tsan bench format

setup:
	bash tools/setup.sh

build: setup
	cmake --preset default
	cmake --build --preset default -j $(JOBS)

# Installs what is missing, builds the program (only it) in the optimised release preset and starts it; extra
# arguments through ARGS. The tests keep the developer build.
run: setup
	cmake --preset release
	cmake --build --preset release -j $(JOBS) --target folvary
	./build/release/bin/folvary $(ARGS)

# Builds and runs every test: the developer build's test suite, then a short run of each fuzzer.
test: build
	bash tools/run-tests.sh default
	$(MAKE) --no-print-directory fuzz

fuzz: setup
	@if [ -n "$$(ls tests/fuzz/fuzz_*.cpp 2>/dev/null)" ]; then \
	  cmake --preset fuzz && cmake --build --preset fuzz -j $(JOBS) && bash tools/run-tests.sh fuzz; \
	else echo "fuzz: no fuzz targets"; fi

asan: setup
	cmake --preset asan
	cmake --build --preset asan -j $(JOBS)
	bash tools/run-tests.sh asan

tsan: setup
	cmake --preset tsan
	cmake --build --preset tsan -j $(JOBS)
	bash tools/run-tests.sh tsan

bench: setup
	cmake --preset release
	cmake --build --preset release -j $(JOBS)
	@for b in build/release/bin/bench_*; do echo "== $$b"; $$b; done

format:
	git ls-files '*.cpp' '*.h' | xargs clang-format -i
