; A DOS program that idles the way the editor does while it waits for a
; key: mode 13h, then a loop that checks for a key and reads the time of day
; on every turn. The screen is filled with one colour so that its first
; picture is plain to see; each key turns the colours of an 8 x 8 block in
; the middle over, so that a key's way to the screen can be timed.
; Assemble with: nasm -f bin -o IDLE.COM idle_loop.asm
        org 100h

        mov ax, 0013h           ; 320 x 200, 256 colours
        int 10h
        mov ax, 0A000h
        mov es, ax
        xor di, di
        mov al, 2               ; green
        mov cx, 320 * 200
        cld
        rep stosb

idle:
        mov ah, 01h             ; a key waiting?
        int 16h
        jz .clock
        xor ah, ah              ; take it
        int 16h
        mov di, 96 * 320 + 156
        mov dx, 8
.row:
        mov cx, 8
.pixel:
        xor byte [es:di], 0Fh
        inc di
        loop .pixel
        add di, 320 - 8
        dec dx
        jnz .row
.clock:
        mov ah, 2Ch             ; the time of day
        int 21h
        jmp idle
