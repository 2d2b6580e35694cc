# Front end to the CMake build. `make run` and `make test` install what is
# missing first (Debian packages, through apt-get).

BUILD_DIR := build
WEB_DIR := build-web
SANITIZE_DIR := build-sanitize
THREADS_DIR := build-threads
FUZZ_DIR := build-fuzz
FUZZ_SECONDS := 60
FUZZ_CORPORA := keys replay_script board_png ansi_art
JOBS := $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS := -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGLOW_WARNINGS_AS_ERRORS=ON
PREFIX := /usr/local

.PHONY: all build run web test sanitize-test thread-test tidy install deb bench fuzz fuzz-merge fuzz-coverage format clean

all: build

# The window and terminal hosts both (see GLOW_WINDOW_HOST, GLOW_TERMINAL_HOST),
# the replay tool, and the tests where GoogleTest is installed.
build:
	@scripts/install-deps build window
	cmake -S . -B $(BUILD_DIR) $(CMAKE_FLAGS)
	cmake --build $(BUILD_DIR) -j$(JOBS)

# The editor alone: only its packages and its own targets.
run:
	@scripts/install-deps build window
	cmake -S . -B $(BUILD_DIR) $(CMAKE_FLAGS)
	cmake --build $(BUILD_DIR) -j$(JOBS) --target glowmarquint
	@$(BUILD_DIR)/glowmarquint

# The page that runs the editor in a web browser: one self-contained file,
# $(WEB_DIR)/glowmarquint.html. Emscripten's JavaScript parts need Debian's
# node modules, also where the node on PATH is not Debian's.
web:
	@scripts/install-deps web
	NODE_PATH=/usr/share/nodejs emcmake cmake -S . -B $(WEB_DIR) -DCMAKE_BUILD_TYPE=Release -DGLOW_WEB_HOST=ON \
	    -DGLOW_WARNINGS_AS_ERRORS=ON
	NODE_PATH=/usr/share/nodejs cmake --build $(WEB_DIR) -j$(JOBS)

test:
	@scripts/install-deps build window unit test deb
	$(MAKE) --no-print-directory build web
	ctest --test-dir $(BUILD_DIR) --output-on-failure --no-tests=error -j$(JOBS)
	$(MAKE) --no-print-directory tidy
	$(MAKE) --no-print-directory sanitize-test
	$(MAKE) --no-print-directory thread-test

# What the sanitizer builds run: the unit tests and the host tests (the
# keeping's thread, signals, a real terminal, an X server), not the page in
# the browser, of which nothing is built with them. Each process's report
# is a file in the build's sanitizer-reports/ (tests/test_environment.cmake):
# after the run they are shown, and any fails it.
define run_sanitized_tests
	@rm -rf $(1)/sanitizer-reports
	$(2) ctest --test-dir $(1) --output-on-failure --no-tests=error -j$(JOBS) -L 'unit|host' -LE browser; \
	    status=$$?; tests/sanitizers/show-reports $(1)/sanitizer-reports && exit $$status
endef

# The unit, scenario and host tests once more, built with the address and
# undefined-behaviour sanitizers.
sanitize-test:
	cmake -S . -B $(SANITIZE_DIR) $(CMAKE_FLAGS) -DCMAKE_BUILD_TYPE=Debug -DGLOW_SANITIZE=address
	cmake --build $(SANITIZE_DIR) -j$(JOBS)
	$(call run_sanitized_tests,$(SANITIZE_DIR))

# The same tests built with ThreadSanitizer: the keeping's thread, the
# signals' wake thread, SDL's threads. Its runtime needs the program's
# memory where it expects it, which the wider address randomisation of some
# kernels breaks: where this machine lets a process turn the randomisation
# off (setarch -R), the tests run that way.
NO_RANDOMISATION := $(shell setarch $$(uname -m) -R true 2>/dev/null && echo setarch $$(uname -m) -R)
thread-test:
	cmake -S . -B $(THREADS_DIR) $(CMAKE_FLAGS) -DGLOW_SANITIZE=thread
	cmake --build $(THREADS_DIR) -j$(JOBS)
	$(call run_sanitized_tests,$(THREADS_DIR),$(NO_RANDOMISATION))

# clang-tidy with the checks in .clang-tidy over the sources that the build
# compiles, directly inside these folders (their headers too); a finding
# fails. See scripts/tidy.
TIDY_FOLDERS := app editor tools platform platform/text platform/screen platform/keyboard platform/boards \
    platform/script platform/gestures platform/keeping platform/hosts/scripted platform/hosts/posix \
    platform/hosts/terminal \
    platform/hosts/window platform/hosts/web tests tests/posix tests/fuzz tests/bench tests/terminal tests/window \
    tests/web
tidy:
	@scripts/install-deps build window unit test
	cmake -S . -B $(BUILD_DIR) $(CMAKE_FLAGS)
	scripts/tidy $(BUILD_DIR) $(JOBS) $(TIDY_FOLDERS)

# Installs the programs (without their symbols, as the package has them),
# the menu entry, the icons, the AppStream metadata and the manual pages under
# PREFIX, inside DESTDIR when that is set. A build folder that is already
# there is only brought up to date, so that `sudo make install` after `make`
# configures nothing as root.
install:
	@[ -f $(BUILD_DIR)/CMakeCache.txt ] || $(MAKE) --no-print-directory build
	cmake --build $(BUILD_DIR) -j$(JOBS)
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD_DIR) --prefix "$(PREFIX)" --strip

# The Debian package, $(BUILD_DIR)/glowmarquint_VERSION_ARCH.deb, made from
# the same install rules with the dependencies its programs need.
deb: build
	@scripts/install-deps deb
	rm -f $(BUILD_DIR)/glowmarquint_*.deb
	cd $(BUILD_DIR) && cpack -G DEB

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h' | grep -v reference_data.cpp)

clean:
	rm -rf $(BUILD_DIR) $(WEB_DIR) $(SANITIZE_DIR) $(THREADS_DIR) $(FUZZ_DIR) $(FUZZ_DIR)-coverage

# Speed, CPU and memory figures, printed as one table (not part of `make test`).
bench:
	@scripts/install-deps build window unit bench
	$(MAKE) --no-print-directory build web
	@tests/bench/run $(BUILD_DIR)

# The libFuzzer targets, built with clang in their own folder, each run for
# FUZZ_SECONDS from the corpus kept in tests/fuzz/corpus/NAME; what they find
# goes to $(FUZZ_DIR)/corpus/NAME, a failing input to $(FUZZ_DIR)/crash-*.
# Not part of `make test`: the kept corpora run there as regression tests.
# Inputs may grow to FUZZ_MAX_LEN bytes, past the script reader's longest
# line (8,192 bytes), so that its long-line branch is reached; ANSI art to
# FUZZ_ANSI_MAX_LEN bytes, past the 172 KB that moving the cursor down by
# 99999 rows at a time takes to count further than an int holds.
FUZZ_MAX_LEN := 20000
FUZZ_ANSI_MAX_LEN := 400000
fuzz_max_len = $$([ $$name = ansi_art ] && echo $(FUZZ_ANSI_MAX_LEN) || echo $(FUZZ_MAX_LEN))
fuzz:
	@scripts/install-deps build window unit fuzz
	cmake -S . -B $(FUZZ_DIR) $(CMAKE_FLAGS) -DCMAKE_CXX_COMPILER=clang++-14 -DGLOW_FUZZ=ON
	cmake --build $(FUZZ_DIR) -j$(JOBS) --target $(addprefix fuzz_,$(FUZZ_CORPORA))
	@for name in $(FUZZ_CORPORA); do \
	    mkdir -p $(FUZZ_DIR)/corpus/$$name; \
	    dict=tests/fuzz/$$name.dict; [ -f $$dict ] && dict=-dict=$$dict || dict=; \
	    echo "fuzz_$$name for $(FUZZ_SECONDS) s"; \
	    $(FUZZ_DIR)/fuzz_$$name -max_total_time=$(FUZZ_SECONDS) -max_len=$(fuzz_max_len) -timeout=20 \
	        -print_final_stats=1 \
	        -artifact_prefix=$(FUZZ_DIR)/ $$dict $(FUZZ_DIR)/corpus/$$name tests/fuzz/corpus/$$name || exit 1; \
	done

# Folds what `make fuzz` found into the kept corpora, keeping the smallest
# set of inputs that reaches everything the two together reach.
fuzz-merge:
	@for name in $(FUZZ_CORPORA); do \
	    rm -rf $(FUZZ_DIR)/merged-$$name && mkdir -p $(FUZZ_DIR)/merged-$$name $(FUZZ_DIR)/corpus/$$name && \
	    $(FUZZ_DIR)/fuzz_$$name -merge=1 -max_len=$(fuzz_max_len) $(FUZZ_DIR)/merged-$$name tests/fuzz/corpus/$$name \
	        $(FUZZ_DIR)/corpus/$$name && \
	    rm -rf tests/fuzz/corpus/$$name && mv $(FUZZ_DIR)/merged-$$name tests/fuzz/corpus/$$name || exit 1; \
	done

# How much of the code the kept corpora reach: both fuzzers built for
# llvm-cov, run once over their corpora, and a report a source file.
COVERAGE_DIR := $(FUZZ_DIR)-coverage
COVERED_SOURCES := editor platform/screen/screen.cpp platform/keyboard/keys.cpp platform/numbers.cpp \
    platform/hosts/posix/indexed_png.cpp platform/hosts/posix/file_writing.cpp \
    platform/hosts/posix/board_file.cpp platform/boards/ansi_art.cpp platform/boards/board_chunk.cpp \
    platform/boards/board_of_picture.cpp \
    platform/script platform/gestures platform/hosts/scripted
fuzz-coverage:
	@scripts/install-deps build window unit fuzz
	cmake -S . -B $(COVERAGE_DIR) $(CMAKE_FLAGS) -DCMAKE_CXX_COMPILER=clang++-14 -DGLOW_FUZZ=ON \
	    "-DCMAKE_CXX_FLAGS=-fprofile-instr-generate -fcoverage-mapping" \
	    "-DCMAKE_EXE_LINKER_FLAGS=-fprofile-instr-generate"
	cmake --build $(COVERAGE_DIR) -j$(JOBS) --target $(addprefix fuzz_,$(FUZZ_CORPORA))
	@for name in $(FUZZ_CORPORA); do \
	    LLVM_PROFILE_FILE=$(COVERAGE_DIR)/$$name.profraw $(COVERAGE_DIR)/fuzz_$$name -runs=0 \
	        tests/fuzz/corpus/$$name 2>/dev/null || exit 1; \
	done
	llvm-profdata-14 merge -o $(COVERAGE_DIR)/corpora.profdata $(COVERAGE_DIR)/*.profraw
	llvm-cov-14 report -instr-profile=$(COVERAGE_DIR)/corpora.profdata \
	    $(COVERAGE_DIR)/fuzz_$(firstword $(FUZZ_CORPORA)) \
	    $(foreach name,$(wordlist 2,99,$(FUZZ_CORPORA)),-object $(COVERAGE_DIR)/fuzz_$(name)) $(COVERED_SOURCES)
