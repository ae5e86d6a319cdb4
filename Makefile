# make run    installs what is missing, builds, writes the demo data and starts the GUI on it
# make test   installs what is missing, builds, checks the formatting and runs the tests
# make bench  builds and runs the benchmarks
# make fuzz   builds the fuzz targets (clang, sanitizers) and fuzzes each for FUZZ_SECONDS
# make sanitize  builds everything with ASan and UBSan in $(BUILD)-sanitize and runs the tests there
# make package  builds the Debian package (CPack) in $(BUILD)
BUILD ?= build
JOBS ?= $(shell nproc)
DEMO ?= $(CURDIR)/demo-data
FUZZ_SECONDS ?= 60

.PHONY: all deps build run test sanitize bench fuzz package clean

all: build

deps:
	@scripts/install-deps

$(BUILD)/build.ninja:
	cmake -S . -B $(BUILD) -G Ninja

build: deps $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS)

run: build
	@if [ -x $(BUILD)/tools/make-demo-data ]; then $(BUILD)/tools/make-demo-data $(DEMO) >/dev/null; fi
	TOCREWMINT_HOME=$(DEMO) $(BUILD)/src/app/tocrewmint

# After the tests, each fuzz target replays its seeds and runs a fixed, short fuzzing pass.
test: build
	scripts/check-format
	cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)
	JOBS=$(JOBS) scripts/run-fuzz --check

package: build
	cmake --build $(BUILD) --target package

fuzz: deps
	JOBS=$(JOBS) FUZZ_SECONDS=$(FUZZ_SECONDS) scripts/run-fuzz

# Any sanitizer report or failed assertion aborts the test that met it, with its
# stack. Leaks inside libraries we use, not in our code, are suppressed in
# tests/sanitize/lsan.supp.
SANITIZE_ENV = QT_QPA_PLATFORM=offscreen \
	ASAN_OPTIONS=abort_on_error=1:detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1 \
	UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1:abort_on_error=1 \
	LSAN_OPTIONS=suppressions=$(CURDIR)/tests/sanitize/lsan.supp:print_suppressions=0

sanitize: deps
	cmake -S . -B $(BUILD)-sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTOCREWMINT_SANITIZE=ON
	cmake --build $(BUILD)-sanitize -j $(JOBS)
	cd $(BUILD)-sanitize && $(SANITIZE_ENV) ctest --output-on-failure -j $(JOBS)

bench: deps
	cmake -S . -B $(BUILD)-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DTOCREWMINT_BENCH=ON -DTOCREWMINT_TESTS=OFF
	cmake --build $(BUILD)-bench -j $(JOBS)
	@for b in $(BUILD)-bench/bench/bench_*; do if [ -f "$$b" ] && [ -x "$$b" ]; then "$$b" || exit 1; fi; done

clean:
	rm -rf $(BUILD) $(BUILD)-bench $(BUILD)-sanitize build-fuzz
