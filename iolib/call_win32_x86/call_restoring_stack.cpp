// The thunk behind ZubsdkCall on 32-bit Windows (zubsdk_call.h):
//   uint32_t zubsdk_call_restoring_stack(void (*function)(), const uint32_t* arguments,
//                                        uint32_t count)
// copies the arguments below its frame, 16-byte aligned as the compilers' own calls leave it,
// calls the function and takes the stack pointer back from EBP, whatever the function popped.
// EAX (the result) passes through; ECX and EDX are the caller's to lose in either convention.
asm(R"(
    .text
    .globl _zubsdk_call_restoring_stack
    .def _zubsdk_call_restoring_stack; .scl 2; .type 32; .endef
_zubsdk_call_restoring_stack:
    pushl %ebp
    movl %esp, %ebp
    movl 16(%ebp), %ecx
    leal 0(,%ecx,4), %eax
    subl %eax, %esp
    andl $-16, %esp
    movl 12(%ebp), %edx
1:  testl %ecx, %ecx
    jz 2f
    decl %ecx
    movl (%edx,%ecx,4), %eax
    movl %eax, (%esp,%ecx,4)
    jmp 1b
2:  call *8(%ebp)
    movl %ebp, %esp
    popl %ebp
    ret
)");
