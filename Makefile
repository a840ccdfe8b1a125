# The two commands of the README: `make play` starts the game, `make test` runs every test.
BUILD_DIR ?= build/release
TEST_BUILD_DIR ?= build/test
CLANG_TEST_BUILD_DIR ?= build/test-clang
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=
# The game itself (make play, package, bench, check) is built with clang, the compiler the
# phone builds use (Android's NDK; Emscripten for the browser): it compiles the Release build in
# about two thirds of GCC's time and its frame benchmarks are as fast or faster. A build folder
# made before keeps the compiler it was made with.
RELEASE_CXX ?= clang++
export RELEASE_CXX

.PHONY: play test test-gcc test-clang bench check deps smoke clean install package package-test package-repro fuzz soak storm balance \
        deps-web web web-serve test-web test-web-if-ready

deps:
	@scripts/install-deps

# Ninja (from install-deps) schedules the build's few large units better than make does. The
# strip is binutils' wherever the machine also has LLVM's (CMake would take llvm-strip next to
# clang there), so that a package built anywhere is the same bytes.
$(BUILD_DIR)/CMakeCache.txt: | deps
	cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER=$(RELEASE_CXX) \
	  -DCMAKE_STRIP="$$(command -v strip)" $(CMAKE_FLAGS)

# The suite is built and run twice: with GCC, and with clang (the compiler of Android's NDK),
# whose build also compiles the sources against libc++.
$(TEST_BUILD_DIR)/CMakeCache.txt: | deps
	cmake -S . -B $(TEST_BUILD_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DAUTOGUN_WERROR=ON \
	  -DCMAKE_CXX_COMPILER=g++ $(CMAKE_FLAGS)

$(CLANG_TEST_BUILD_DIR)/CMakeCache.txt: | deps
	cmake -S . -B $(CLANG_TEST_BUILD_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DAUTOGUN_WERROR=ON \
	  -DCMAKE_CXX_COMPILER=clang++ -DAUTOGUN_LIBCXX_CHECK=ON $(CMAKE_FLAGS)

play: deps $(BUILD_DIR)/CMakeCache.txt
	cmake --build $(BUILD_DIR) -j$(JOBS) --target autogun
	$(BUILD_DIR)/autogun play

test: test-gcc test-clang test-web-if-ready

test-gcc: deps $(TEST_BUILD_DIR)/CMakeCache.txt
	cmake --build $(TEST_BUILD_DIR) -j$(JOBS)
	cd $(TEST_BUILD_DIR) && ctest --output-on-failure -j$(JOBS)

test-clang: deps $(CLANG_TEST_BUILD_DIR)/CMakeCache.txt
	cmake --build $(CLANG_TEST_BUILD_DIR) -j$(JOBS)
	cd $(CLANG_TEST_BUILD_DIR) && ctest --output-on-failure -j$(JOBS)

# The web build (README, "The web build"): Emscripten and Chromium from Debian, the libraries
# built once from Debian's sources into ~/.cache/autogun by scripts/build-web-deps.
WEB_BUILD_DIR ?= build/web-build
WEB_DIR ?= build/web
WEB_PORT ?= 8080

deps-web:
	@scripts/install-deps --web

web: deps-web
	JOBS=$(JOBS) scripts/build-web $(WEB_BUILD_DIR) $(WEB_DIR)

web-serve: web
	node tests/web/serve.mjs $(WEB_DIR) $(WEB_PORT)

# The browser tests; they compare the page's menu with the desktop build's.
test-web: web $(TEST_BUILD_DIR)/CMakeCache.txt
	cmake --build $(TEST_BUILD_DIR) -j$(JOBS) --target autogun
	node tests/web/browser_test.mjs --page $(WEB_DIR) --desktop $(TEST_BUILD_DIR)/autogun --out build/web-test

# `make test` runs the browser tests where the web toolchain and its library cache are in
# place already (`make test-web` installs and builds them), and says so where they are not.
test-web-if-ready:
	@if scripts/build-web --ready; then $(MAKE) --no-print-directory test-web; \
	else echo "browser tests skipped: no web toolchain or library cache here (make test-web sets them up)"; fi

bench: deps $(BUILD_DIR)/CMakeCache.txt
	cmake --build $(BUILD_DIR) -j$(JOBS) --target autogun_bench
	$(BUILD_DIR)/autogun_bench

check: deps $(BUILD_DIR)/CMakeCache.txt
	cmake --build $(BUILD_DIR) -j$(JOBS) --target autogun
	$(BUILD_DIR)/autogun check

# The difficulty ramp: the playtest bot at each skill over seeds 1-20, a table per level with
# the balance targets (a report, never part of `make test`). At most 3 runs at once.
BALANCE_JOBS ?= 3
balance: deps $(BUILD_DIR)/CMakeCache.txt
	cmake --build $(BUILD_DIR) -j$(JOBS) --target autogun
	tools/balance.py --autogun $(BUILD_DIR)/autogun --jobs $(BALANCE_JOBS)

smoke: deps $(BUILD_DIR)/CMakeCache.txt
	cmake --build $(BUILD_DIR) -j$(JOBS) --target autogun
	scripts/smoke.sh $(BUILD_DIR)/autogun

# Slow checks, never part of `make test`: a sanitizer build (clang 14, AddressSanitizer and
# UndefinedBehaviorSanitizer, libFuzzer coverage) for the fuzz targets and the soak; the storm
# runs the release build.
SAN_BUILD_DIR ?= build/asan
SAN_FLAGS = -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer
FUZZ_SECONDS ?= 180
SOAK_MINUTES ?= 10
STORM_RUNS ?= 1000

$(SAN_BUILD_DIR)/CMakeCache.txt: | deps
	scripts/install-fuzz-deps
	cmake -S . -B $(SAN_BUILD_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DAUTOGUN_FUZZ=ON \
	  -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
	  "-DCMAKE_CXX_FLAGS=$(SAN_FLAGS) -fsanitize=fuzzer-no-link" "-DCMAKE_EXE_LINKER_FLAGS=$(SAN_FLAGS)" $(CMAKE_FLAGS)

fuzz: deps $(SAN_BUILD_DIR)/CMakeCache.txt
	cmake --build $(SAN_BUILD_DIR) -j$(JOBS) --target fuzz_content fuzz_script fuzz_store autogun
	tools/fuzz.sh $(SAN_BUILD_DIR) $(FUZZ_SECONDS)

soak: deps $(SAN_BUILD_DIR)/CMakeCache.txt
	cmake --build $(SAN_BUILD_DIR) -j$(JOBS) --target autogun_soak
	SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
	  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 $(SAN_BUILD_DIR)/autogun_soak $(SOAK_MINUTES)

storm: deps $(BUILD_DIR)/CMakeCache.txt
	cmake --build $(BUILD_DIR) -j$(JOBS) --target autogun_storm
	$(BUILD_DIR)/autogun_storm $(STORM_RUNS)

PREFIX ?= /usr/local
install: deps $(BUILD_DIR)/CMakeCache.txt
	cmake --build $(BUILD_DIR) -j$(JOBS) --target autogun
	cmake --install $(BUILD_DIR) --prefix $(PREFIX)

# The package's time stamps are the last commit's time, so that the same sources give the same
# bytes (https://reproducible-builds.org/specs/source-date-epoch/).
SOURCE_DATE_EPOCH ?= $(shell git log -1 --format=%ct 2>/dev/null)
package: deps $(BUILD_DIR)/CMakeCache.txt
	cmake --build $(BUILD_DIR) -j$(JOBS) --target autogun
	cd $(BUILD_DIR) && SOURCE_DATE_EPOCH=$(SOURCE_DATE_EPOCH) cpack -G DEB

# The same sources built again in another folder must give the same package, byte for byte.
package-repro: package
	SOURCE_DATE_EPOCH=$(SOURCE_DATE_EPOCH) JOBS=$(JOBS) tools/package_repro.sh $(BUILD_DIR)

# lintian (pedantic: no error, no warning), the reproducibility check, then the package
# installed with apt into a clean Debian made by debootstrap, and run there (root, a Debian
# mirror and minutes; never part of `make test`).
package-test: package
	SOURCE_DATE_EPOCH=$(SOURCE_DATE_EPOCH) JOBS=$(JOBS) tools/package_test.sh $(BUILD_DIR)

clean:
	rm -rf build
